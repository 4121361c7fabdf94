// What SOURCE names (a SQLite file or a PostgreSQL connection string), the
// schema filter, and the safe way to show a connection string: its password
// never appears in a message or in the map.
#ifndef NOLVA_TOOLS_SOURCE_H
#define NOLVA_TOOLS_SOURCE_H

#include <string>
#include <string_view>
#include <vector>

namespace nolva::cli {

// Which schemas a map shows: those matching any include pattern (all when
// there is none) and no exclude pattern. Patterns are shell globs ("sales*").
struct SchemaFilter {
    std::vector<std::string> include;
    std::vector<std::string> exclude;
    bool accepts(const std::string &schema) const;
};

// True when `source` is a PostgreSQL connection URI ("postgresql://...",
// "postgres://...") or a keyword/value connection string ("host=... dbname=...")
// rather than the path of an existing file.
bool is_postgres_source(const std::string &source);

// `conninfo` as it may be shown: every password (in a URI's user info, in a
// "password" parameter) replaced by "***". A string that cannot be read
// reliably is shown as "PostgreSQL connection string" instead.
std::string redact_conninfo(std::string_view conninfo);

// The password texts that `conninfo` may carry, raw and percent-decoded, so
// that messages quoting parts of it can be cleaned with scrub().
std::vector<std::string> conninfo_secrets(std::string_view conninfo);

// `message` with every occurrence of each secret replaced by "***".
std::string scrub(std::string message, const std::vector<std::string> &secrets);

// `s` with each "%XY" (two hex digits) replaced by the byte it stands for.
std::string percent_decode(std::string_view s);

// The file name without folders and without its last extension ("shop" for
// "data/shop.db").
std::string file_stem(const std::string &path);

}  // namespace nolva::cli

#endif
