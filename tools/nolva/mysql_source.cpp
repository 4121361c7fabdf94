#include "mysql_source.h"

#include <charconv>
#include <string_view>

#include "errors.h"
#include "terminal_text.h"

namespace nolva::cli {

namespace {

// Returns -1 for anything but a hex digit, so percent_decode keeps such a '%' as it stands.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// `s` with each "%XY" (two hex digits) replaced by the byte it stands for.
std::string percent_decode(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Both digits must exist and be hex, so "a%2Fb" gives "a/b" while "50%" and "%G1" stay
        // unchanged.
        if (s[i] == '%' && i + 2 < s.size() && hex_digit(s[i + 1]) >= 0 && hex_digit(s[i + 2]) >= 0) {
            out += static_cast<char>(hex_digit(s[i + 1]) * 16 + hex_digit(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

bool is_mysql_source(const std::string &source) {
    return source.starts_with("mysql://") || source.starts_with("mariadb://");
}

MysqlSource parse_mysql_source(const std::string &uri) {
    MysqlSource src;
    std::string_view s = uri;
    size_t colon = s.find("://");
    // Expects a URI that is_mysql_source accepts, so "://" is present.
    src.scheme = std::string(s.substr(0, colon));
    s.remove_prefix(colon + 3);
    const std::string what = src.scheme + " URI";
    auto fail = [&](const std::string &why) -> void { throw Failure(what + ": " + why); };

    std::string_view query;
    if (size_t q = s.find('?'); q != std::string_view::npos) {
        query = s.substr(q + 1);
        s = s.substr(0, q);
    }
    std::string_view path;
    // The authority ends at the first "/" after the user info: a password may
    // hold "/" only as %2F, as in any URI.
    size_t at = s.rfind('@', s.find('/') == std::string_view::npos ? s.size() : s.find('/'));
    size_t slash = s.find('/', at == std::string_view::npos ? 0 : at + 1);
    if (slash != std::string_view::npos) {
        path = s.substr(slash + 1);
        s = s.substr(0, slash);
    }
    std::string_view hostport = s;
    if (at != std::string_view::npos) {
        std::string_view userinfo = s.substr(0, at);
        hostport = s.substr(at + 1);
        // The split is at the first ':', so "u:a:b" gives user "u" and password "a:b".
        size_t sep = userinfo.find(':');
        src.user = percent_decode(userinfo.substr(0, sep));
        // "u@h" leaves the password unset, while "u:@h" sets it to an empty string.
        if (sep != std::string_view::npos) src.password = percent_decode(userinfo.substr(sep + 1));
    }
    std::string_view port;
    if (hostport.starts_with("[")) {
        size_t close = hostport.find(']');
        if (close == std::string_view::npos) fail("unclosed '[' in the host");
        // The brackets are dropped and nothing is decoded: "[::1]:3307" gives host "::1" and port
        // "3307".
        src.host = std::string(hostport.substr(1, close - 1));
        std::string_view rest = hostport.substr(close + 1);
        if (!rest.empty() && rest[0] != ':') fail("unexpected text after the IPv6 address");
        if (!rest.empty()) port = rest.substr(1);
    } else {
        // The last ':' splits off the port: "db:3306" gives host "db" and port "3306".
        size_t sep = hostport.rfind(':');
        src.host = percent_decode(hostport.substr(0, sep));
        if (sep != std::string_view::npos) port = hostport.substr(sep + 1);
    }
    // A trailing ':' with no digits still enters this branch, so "h:" fails rather than falling
    // back to the default port of 0.
    if (!port.empty() || hostport.ends_with(":")) {
        uint32_t value = 0;
        auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        // from_chars takes no sign or spaces, and the end check rejects trailing text such as
        // "3306x".
        if (port.empty() || ec != std::errc{} || end != port.data() + port.size() || value == 0 || value > 65535) {
            fail("the port must be a number from 1 to 65535");
        }
        src.port = value;
    }
    // An empty path leaves the database empty; "db/extra" fails.
    if (path.find('/') != std::string_view::npos) fail("the path must be one database name");
    src.database = percent_decode(path);

    while (!query.empty()) {
        size_t amp = query.find('&');
        std::string_view param = query.substr(0, amp);
        // Empty parameters, as from "&&" or a trailing '&', are skipped.
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        if (param.empty()) continue;
        size_t eq = param.find('=');
        std::string key = percent_decode(param.substr(0, eq));
        // A parameter without '=' gets an empty value, so a bare "?socket" fails with the socket
        // message.
        std::string value = eq == std::string_view::npos ? std::string{} : percent_decode(param.substr(eq + 1));
        if (key == "socket") {
            if (value.empty()) fail("'socket' needs the path of the server's socket");
            src.socket = std::move(value);
        } else {
            fail("unknown parameter '" + visible(key) + "' (known: socket)");
        }
    }
    // An empty host is allowed with a socket, as is "localhost".
    if (!src.socket.empty() && !src.host.empty() && src.host != "localhost") {
        fail("'socket' connects to the local server: leave out the host or write localhost");
    }
    return src;
}

std::string MysqlSource::shown() const {
    std::string out = scheme + "://";
    if (user) {
        out += *user;
        if (password) out += ":***";
        out += '@';
    } else if (password) {
        out += ":***@";
    }
    // A host holding ':' is put back in brackets, the form the parser reads.
    out += host.find(':') != std::string::npos ? "[" + host + "]" : host;
    if (port != 0) out += ":" + std::to_string(port);
    if (!database.empty()) out += "/" + database;
    if (!socket.empty()) out += "?socket=" + socket;
    return visible(out);
}

}  // namespace nolva::cli
