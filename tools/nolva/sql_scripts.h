// SQL schema files as a map source: one file or several, a folder of
// migrations applied in name order, or standard input ("-"), read in the
// SQLite or the PostgreSQL dialect. Statements that shape the map (tables,
// views, keys, comments and the like) build the catalog; everything else is
// counted and left aside. Rows and sizes are unknown for such a source.
#ifndef NOLVA_TOOLS_SQL_SCRIPTS_H
#define NOLVA_TOOLS_SQL_SCRIPTS_H

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "catalog.h"
#include "readers.h"

namespace nolva::cli {

enum class SqlDialect { guess, sqlite, postgresql };

struct SqlScript {
    std::string shown;  // the path as given, or "<stdin>"
    std::string path;   // where the diagnostics printer reads source lines from
    std::string text;
};

struct SqlOptions {
    SqlDialect dialect = SqlDialect::guess;
    bool keep_going = false;  // skip a failing statement with a warning
};

// What was read, for the -v summary and the note on a guessed dialect.
struct SqlSummary {
    SqlDialect dialect = SqlDialect::guess;
    bool guessed = false;
    size_t statements = 0;
    size_t applied = 0;  // statements that shaped the catalog
    size_t skipped = 0;  // failing statements skipped by --keep-going
    std::map<std::string, size_t> ignored;  // statements that do not shape the map, by kind
};

// True when `source` names SQL rather than a database: "-", a name ending
// in ".sql", or a folder that holds such files.
bool is_sql_source(const std::string &source);

// The "*.sql" files of `folder` (hidden ones left out), in name order.
// Throws Failure when there is none or the folder cannot be read.
std::vector<std::string> folder_scripts(const std::string &folder);

// Throws Failure when `output` names one of the SQL files of `sources` (the
// same file, by device and inode, whatever the spelling): the map would
// replace the schema it is drawn from.
void refuse_output_onto_sources(const std::string &output, const std::vector<std::string> &sources);

// Reads the scripts in order; a folder gives its "*.sql" files in name
// order, "-" standard input. Throws Failure for what cannot be read.
std::vector<SqlScript> load_sql_scripts(const std::vector<std::string> &sources);

// Builds the catalog of the scripts. A statement that fails is reported
// through the diagnostics printer (file, line, column, the statement's first
// line) and ends the read with a Failure, unless options.keep_going.
Catalog read_sql_catalog(const std::vector<SqlScript> &scripts, const SqlOptions &options,
                         const ReadOptions &read, SqlSummary &summary);

// The dialect the scripts are written in, judged from their content.
SqlDialect guess_sql_dialect(const std::vector<SqlScript> &scripts);

const char *dialect_name(SqlDialect dialect);

// The pieces the two dialects share.

// The offset of the first byte at or after `offset` that is neither blank
// nor inside a comment: where a statement really begins.
size_t statement_start(std::string_view text, size_t offset);

// Reports the statement that begins at `statement_at` and failed at byte
// `error_at` of the script, as an error or (when skipped) a warning.
void report_statement(const SqlScript &script, size_t statement_at, size_t error_at, const std::string &message,
                      bool skipped);

// Reports the failure of a statement and either throws (the default) or
// counts it as skipped.
void statement_failed(const SqlScript &script, size_t statement_at, size_t error_at, const std::string &message,
                      const SqlOptions &options, SqlSummary &summary);

Catalog read_sqlite_scripts(const std::vector<SqlScript> &scripts, const SqlOptions &options,
                            const ReadOptions &read, SqlSummary &summary);
Catalog read_postgres_scripts(const std::vector<SqlScript> &scripts, const SqlOptions &options,
                              const ReadOptions &read, SqlSummary &summary);

}  // namespace nolva::cli

#endif
