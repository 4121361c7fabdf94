// The catalog readers: each opens its source read-only, reads the catalog
// into a Catalog and closes the source. They only read catalog tables and
// statistics, never the tables' contents (apart from the exact row counts
// that --count-rows asks for). Failures throw Failure with one line that
// names the source and the cause.
#ifndef NOLVA_TOOLS_READERS_H
#define NOLVA_TOOLS_READERS_H

#include <string>
#include <vector>

#include "catalog.h"
#include "mysql_source.h"
#include "source.h"

struct sqlite3;

namespace nolva::cli {

class Progress;

struct ReadOptions {
    SchemaFilter schemas;
    bool all_schemas = false;    // MySQL/MariaDB: every user database, not the URI's one
    bool count_rows = false;     // exact row counts (scans every table)
    bool sizes = true;           // storage sizes
    Progress *progress = nullptr;
};

// A further SQLite database file shown as schema `schema`.
struct Attachment {
    std::string schema;
    std::string path;
};

Catalog read_sqlite_catalog(const std::string &path, const std::vector<Attachment> &attachments,
                            const ReadOptions &options);

// Adds the main schema of the open SQLite connection `db` to `catalog`,
// shown as schema `schema`; failures name `shown`.
void read_sqlite_schema(sqlite3 *db, const std::string &shown, const std::string &schema,
                        const ReadOptions &options, Catalog &catalog);

Catalog read_postgres_catalog(const std::string &conninfo, const ReadOptions &options);

Catalog read_mysql_catalog(const MysqlSource &source, const ReadOptions &options);

}  // namespace nolva::cli

#endif
