// A PostgreSQL connection string read by libpq's own parser: the options to
// connect with, and the text that names the source in messages. That text is
// built from the host, port, database and user alone, so a password (or any
// other option libpq marks as secret) can never be part of it.
#ifndef NOLVA_TOOLS_PG_CONNINFO_H
#define NOLVA_TOOLS_PG_CONNINFO_H

#include <string>
#include <vector>

namespace nolva::cli {

struct PgConninfo {
    // Every option the string gives, secrets included, for PQconnectdbParams.
    std::vector<std::string> keys;
    std::vector<std::string> values;
    // "host=db port=5432 dbname=shop user=app"; "PostgreSQL connection
    // string" when the string names none of these.
    std::string shown;
};

// Reads `conninfo` (a URI or keyword/value string). Throws Failure when libpq
// cannot read it; the message says what is wrong without quoting any of it.
PgConninfo parse_pg_conninfo(const std::string &conninfo);

// The first line of a libpq or server message, without trailing blanks and
// without the severity word ("FATAL:  "); "unknown error" when empty.
std::string pg_message_line(const char *message);

}  // namespace nolva::cli

#endif
