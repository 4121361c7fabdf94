// Helpers of the CLI tests: temporary folders, running the real `nolva`
// program, SQLite fixtures, a throwaway PostgreSQL database on the server
// that the PG* variables name, and reading the data attributes of a map.
#ifndef NOLVA_TESTS_CLI_SUPPORT_H
#define NOLVA_TESTS_CLI_SUPPORT_H

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace clitest {

// A fresh folder under /tmp, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    // Names of the entries in the folder, sorted.
    std::vector<std::string> entries() const;

private:
    std::string path_;
};

std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &contents);
bool file_exists(const std::string &path);

struct Outcome {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

using Env = std::vector<std::pair<std::string, std::string>>;

// Runs the nolva program with `args`; `env` adds to or replaces variables of
// the test's own environment. Standard input is /dev/null.
Outcome run_nolva(const std::vector<std::string> &args, const Env &env = {});

// Like run_nolva, but standard error is a terminal (a pseudo-terminal whose
// bytes end up in `err`).
Outcome run_nolva_on_terminal(const std::vector<std::string> &args);

// Creates the SQLite database `path` by running `sql` (several statements).
void make_sqlite(const std::string &path, const std::string &sql);

// The data-* attributes of one element of a map.
using Attrs = std::map<std::string, std::string>;

// What a map shows, read back from its SVG.
struct MapView {
    std::map<std::string, Attrs> nodes;    // by "schema.table"
    std::vector<Attrs> edges;
    std::map<std::string, Attrs> schemas;  // by schema name
    std::string core_label;
    std::string core_sublabel;

    // Parses `svg`; fails the current test when it is not well-formed XML.
    static MapView parse(const std::string &svg);
    const Attrs *edge(const std::string &from, const std::string &to) const;
};

// One column of a node's data-columns-detail ("id::bigint::PK|NOT NULL|distinct=10").
struct ColumnDetail {
    std::string name, type, flags;
};
std::vector<ColumnDetail> columns_of(const Attrs &node);
const ColumnDetail *column(const std::vector<ColumnDetail> &columns, const std::string &name);

// A database created for one test on the PostgreSQL server that the PG*
// variables (or libpq's defaults) name, dropped afterwards.
class PgDatabase {
public:
    // nullptr when no server answers; `why` then says what happened.
    static std::unique_ptr<PgDatabase> create(std::string &why);
    ~PgDatabase();
    PgDatabase(const PgDatabase &) = delete;
    PgDatabase &operator=(const PgDatabase &) = delete;

    const std::string &name() const { return name_; }
    // Connection string of the database; the rest comes from the PG* variables.
    std::string conninfo() const { return "dbname=" + name_; }
    // Runs `sql` in the database; fails the test on error.
    void exec(const std::string &sql) const;
    // Runs `sql` and returns the first column of the first row.
    std::string query_value(const std::string &sql) const;

private:
    PgDatabase() = default;
    std::string name_;
};

}  // namespace clitest

#endif
