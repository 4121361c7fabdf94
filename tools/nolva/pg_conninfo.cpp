#include "pg_conninfo.h"

#include <libpq-fe.h>

#include <cstring>
#include <memory>
#include <string_view>

#include "errors.h"

namespace nolva::cli {

namespace {

// What is wrong with a string libpq refused, by the start of its message.
// libpq's own message quotes the string (a password included), so it is
// never shown.
std::string parse_problem(const char *libpq_message) {
    std::string_view message = libpq_message ? libpq_message : "";
    struct Known {
        const char *start, *meaning;
    } known[] = {
        {"missing \"=\" after", "a keyword without \"=\""},
        {"unterminated quoted string", "a quoted value without its closing quote"},
        {"invalid connection option", "an unknown option"},
        {"invalid URI query parameter", "an unknown URI parameter"},
        {"extra key/value separator", "a URI parameter with two \"=\""},
        {"missing key/value separator", "a URI parameter without \"=\""},
        {"invalid percent-encoded token", "a bad %-escape"},
        {"forbidden value %00", "a %00 escape"},
        {"out of memory", "out of memory"},
    };
    for (const auto &k : known) {
        if (message.starts_with(k.start)) return k.meaning;
    }
    return "a malformed URI or keyword/value string";
}

// `value` as libpq reads it in a keyword/value string: bare when it is a plain
// word, else in single quotes with backslash escapes.
std::string quoted_value(const std::string &value) {
    bool plain = !value.empty();
    for (char c : value) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == '\'' || c == '\\') {
            plain = false;
        }
    }
    if (plain) return value;
    std::string out = "'";
    for (char c : value) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

// A database name that is itself a connection string (which libpq would
// read as such in other places) is not shown: it may hold a password.
bool looks_like_conninfo(const std::string &value) {
    return value.find('=') != std::string::npos || value.starts_with("postgresql:") ||
           value.starts_with("postgres:");
}

struct OptionsFree {
    void operator()(PQconninfoOption *options) const { PQconninfoFree(options); }
};

}  // namespace

std::string pg_message_line(const char *message) {
    std::string text = message ? message : "";
    size_t newline = text.find('\n');
    if (newline != std::string::npos) text.erase(newline);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\t')) text.pop_back();
    for (const char *severity : {"FATAL:  ", "ERROR:  "}) {
        size_t at = text.find(severity);
        if (at != std::string::npos) text.erase(at, std::strlen(severity));
    }
    return text.empty() ? "unknown error" : text;
}

PgConninfo parse_pg_conninfo(const std::string &conninfo) {
    char *error = nullptr;
    std::unique_ptr<PQconninfoOption, OptionsFree> options(PQconninfoParse(conninfo.c_str(), &error));
    if (!options) {
        std::string problem = parse_problem(error);
        PQfreemem(error);
        throw Failure("PostgreSQL connection string: cannot be read: " + problem);
    }
    PgConninfo parsed;
    std::string shown;
    auto show = [&](const char *key, const std::string &value) {
        if (!shown.empty()) shown += ' ';
        shown += key;
        shown += '=';
        shown += quoted_value(value);
    };
    bool has_host = false;
    for (PQconninfoOption *o = options.get(); o->keyword != nullptr; ++o) {
        if (o->val == nullptr) continue;
        parsed.keys.emplace_back(o->keyword);
        parsed.values.emplace_back(o->val);
        if (std::strcmp(o->keyword, "host") == 0 && *o->val != '\0') has_host = true;
    }
    // Shown in a fixed order, from named options only; anything libpq marks
    // as secret ("*") is never among them, whatever it is called.
    for (const char *key : {"host", "hostaddr", "port", "dbname", "user"}) {
        for (PQconninfoOption *o = options.get(); o->keyword != nullptr; ++o) {
            if (std::strcmp(o->keyword, key) != 0 || o->val == nullptr || *o->val == '\0') continue;
            if (std::strchr(o->dispchar, '*') != nullptr) continue;
            if (std::strcmp(key, "hostaddr") == 0 && has_host) continue;
            if (std::strcmp(key, "dbname") == 0 && looks_like_conninfo(o->val)) {
                if (!shown.empty()) shown += ' ';
                shown += "dbname=(a connection string)";
                continue;
            }
            show(key, o->val);
        }
    }
    parsed.shown = shown.empty() ? "PostgreSQL connection string" : shown;
    return parsed;
}

}  // namespace nolva::cli
