// A MySQL or MariaDB server named as a URI:
//
//   mysql://[USER[:PASSWORD]@][HOST][:PORT][/DATABASE][?socket=PATH]
//   mariadb://...                  (the same)
//
// USER, PASSWORD, DATABASE and PATH may hold %XY escapes. HOST may be a name,
// an IPv4 address or an IPv6 address in brackets; "localhost" or no host
// means the local server through its Unix socket, as for the mysql client.
// Whatever the URI leaves out comes from the client's option files
// ([client] groups of /etc/my.cnf, ~/.my.cnf, ...) and MYSQL_PWD.
#ifndef NOLVA_TOOLS_MYSQL_SOURCE_H
#define NOLVA_TOOLS_MYSQL_SOURCE_H

#include <cstdint>
#include <optional>
#include <string>

namespace nolva::cli {

struct MysqlSource {
    std::string scheme;                  // "mysql" or "mariadb"
    std::optional<std::string> user;
    std::optional<std::string> password;
    std::string host;                    // empty: the default (local socket)
    uint32_t port = 0;                   // 0: the default
    std::string database;                // empty: none named
    std::string socket;                  // empty: the default

    // The source as it may be shown in a message: built from the parts, the
    // password as "***", control characters spelled out.
    std::string shown() const;
};

// True when `source` starts with "mysql://" or "mariadb://".
bool is_mysql_source(const std::string &source);

// Parses a mysql:// or mariadb:// URI. A malformed one throws Failure with a
// message that does not quote the URI (it may hold a password).
MysqlSource parse_mysql_source(const std::string &uri);

}  // namespace nolva::cli

#endif
