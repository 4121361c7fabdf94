// What SOURCE names (a SQLite file or a PostgreSQL connection string) and the
// schema filter.
#ifndef NOLVA_TOOLS_SOURCE_H
#define NOLVA_TOOLS_SOURCE_H

#include <string>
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

// The file name without folders and without its last extension ("shop" for
// "data/shop.db").
std::string file_stem(const std::string &path);

}  // namespace nolva::cli

#endif
