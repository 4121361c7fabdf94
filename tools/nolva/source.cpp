#include "source.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <optional>

namespace nolva::cli {

bool SchemaFilter::accepts(const std::string &schema) const {
    auto matches = [&](const std::string &pattern) {
        return ::fnmatch(pattern.c_str(), schema.c_str(), 0) == 0;
    };
    bool wanted = include.empty();
    for (const auto &pattern : include) wanted = wanted || matches(pattern);
    if (!wanted) return false;
    for (const auto &pattern : exclude) {
        if (matches(pattern)) return false;
    }
    return true;
}

namespace {

bool is_uri(std::string_view s) {
    return s.starts_with("postgresql://") || s.starts_with("postgres://");
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// One parameter of a keyword/value string: where its value stands in the
// text and what it says once quotes and escapes are removed.
struct Param {
    std::string key;
    size_t value_begin = 0;
    size_t value_end = 0;
    std::string value;
};

// Splits a keyword/value string the way libpq reads it; nullopt when it is
// malformed (a missing "=", an unterminated quote).
std::optional<std::vector<Param>> parse_keywords(std::string_view s) {
    std::vector<Param> params;
    size_t i = 0;
    while (true) {
        while (i < s.size() && is_space(s[i])) ++i;
        if (i >= s.size()) break;
        Param p;
        while (i < s.size() && s[i] != '=' && !is_space(s[i])) p.key += s[i++];
        while (i < s.size() && is_space(s[i])) ++i;
        if (i >= s.size() || s[i] != '=') return std::nullopt;
        ++i;
        while (i < s.size() && is_space(s[i])) ++i;
        p.value_begin = i;
        if (i < s.size() && s[i] == '\'') {
            ++i;
            bool closed = false;
            while (i < s.size()) {
                if (s[i] == '\\' && i + 1 < s.size()) {
                    p.value += s[i + 1];
                    i += 2;
                } else if (s[i] == '\'') {
                    ++i;
                    closed = true;
                    break;
                } else {
                    p.value += s[i++];
                }
            }
            if (!closed) return std::nullopt;
        } else {
            while (i < s.size() && !is_space(s[i])) {
                if (s[i] == '\\' && i + 1 < s.size()) {
                    p.value += s[i + 1];
                    i += 2;
                } else {
                    p.value += s[i++];
                }
            }
        }
        p.value_end = i;
        params.push_back(std::move(p));
    }
    return params;
}

// The parts of a URI that may hold a password: [begin, end) ranges.
struct UriSecrets {
    std::vector<std::pair<size_t, size_t>> ranges;
};

UriSecrets find_uri_secrets(std::string_view s) {
    UriSecrets found;
    size_t start = s.find("://") + 3;
    size_t stop = start;
    while (stop < s.size() && s[stop] != '@' && s[stop] != '/' && s[stop] != '?') ++stop;
    if (stop < s.size() && s[stop] == '@') {
        size_t colon = s.find(':', start);
        if (colon != std::string_view::npos && colon < stop) found.ranges.emplace_back(colon + 1, stop);
    }
    size_t query = s.find('?');
    while (query != std::string_view::npos && query < s.size()) {
        size_t begin = query + 1;
        size_t end = s.find('&', begin);
        if (end == std::string_view::npos) end = s.size();
        std::string_view param = s.substr(begin, end - begin);
        if (param.starts_with("password=")) found.ranges.emplace_back(begin + 9, end);
        query = end < s.size() ? end : std::string_view::npos;
    }
    return found;
}

}  // namespace

std::string percent_decode(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hex_digit(s[i + 1]) >= 0 && hex_digit(s[i + 2]) >= 0) {
            out += static_cast<char>(hex_digit(s[i + 1]) * 16 + hex_digit(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool is_postgres_source(const std::string &source) {
    if (is_uri(source)) return true;
    if (source.find('=') == std::string::npos) return false;
    struct stat st {};
    return ::stat(source.c_str(), &st) != 0;  // an existing file named "a=b.db" stays a file
}

std::string redact_conninfo(std::string_view conninfo) {
    std::string shown(conninfo);
    if (is_uri(conninfo)) {
        auto secrets = find_uri_secrets(conninfo);
        for (auto it = secrets.ranges.rbegin(); it != secrets.ranges.rend(); ++it) {
            shown.replace(it->first, it->second - it->first, "***");
        }
        return shown;
    }
    auto params = parse_keywords(conninfo);
    if (!params) return "PostgreSQL connection string";
    for (auto it = params->rbegin(); it != params->rend(); ++it) {
        if (it->key == "password") shown.replace(it->value_begin, it->value_end - it->value_begin, "***");
    }
    return shown;
}

std::vector<std::string> conninfo_secrets(std::string_view conninfo) {
    std::vector<std::string> secrets;
    auto add = [&](std::string secret) {
        if (secret.empty()) return;
        for (const auto &known : secrets) {
            if (known == secret) return;
        }
        secrets.push_back(std::move(secret));
    };
    if (is_uri(conninfo)) {
        for (auto [begin, end] : find_uri_secrets(conninfo).ranges) {
            std::string_view raw = conninfo.substr(begin, end - begin);
            add(std::string(raw));
            add(percent_decode(raw));
        }
        return secrets;
    }
    if (auto params = parse_keywords(conninfo)) {
        for (const auto &p : *params) {
            if (p.key == "password") {
                add(p.value);
                add(std::string(conninfo.substr(p.value_begin, p.value_end - p.value_begin)));
            }
        }
        return secrets;
    }
    // Malformed: whatever follows "password" up to the next blank may be it.
    size_t at = conninfo.find("password");
    while (at != std::string_view::npos) {
        size_t i = at + 8;
        while (i < conninfo.size() && (is_space(conninfo[i]) || conninfo[i] == '=')) ++i;
        size_t begin = i;
        while (i < conninfo.size() && !is_space(conninfo[i])) ++i;
        std::string raw(conninfo.substr(begin, i - begin));
        if (!raw.empty() && raw.front() == '\'') raw.erase(0, 1);
        add(raw);
        at = conninfo.find("password", i);
    }
    return secrets;
}

std::string scrub(std::string message, const std::vector<std::string> &secrets) {
    for (const auto &secret : secrets) {
        if (secret.empty()) continue;
        for (size_t at = message.find(secret); at != std::string::npos; at = message.find(secret, at + 3)) {
            message.replace(at, secret.size(), "***");
        }
    }
    return message;
}

std::string file_stem(const std::string &path) {
    size_t slash = path.rfind('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base.erase(dot);
    return base.empty() ? path : base;
}

}  // namespace nolva::cli
