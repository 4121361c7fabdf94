// SQL schema files as a map source, in the SQLite dialect and what both
// dialects share: how files, folders and standard input are read, what a
// schema file may not do, how a failing statement is shown, the guessed
// dialect and the title that says rows and sizes are unknown.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "cli_support.h"

using namespace clitest;

namespace {

// Seven statements, of which only the two CREATE TABLEs describe tables. The recursive query never
// ends, so a run that executed queries would hang instead of finishing.
const char *shop_sql = R"sql(-- the shop
PRAGMA foreign_keys = ON;
BEGIN TRANSACTION;
CREATE TABLE customers (id INTEGER PRIMARY KEY AUTOINCREMENT, email TEXT NOT NULL);
CREATE TABLE orders (
    id INTEGER PRIMARY KEY,
    customer_id INTEGER NOT NULL REFERENCES customers(id) ON DELETE CASCADE
);
INSERT INTO customers (email) VALUES ('a@example.com');
/* a runaway query never runs: queries and data are left aside */
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n;
COMMIT;
)sql";

// The tool's outcome together with the map it drew; map stays empty unless the run exited with 0.
struct SqlRun {
    Outcome outcome;
    MapView map;
};

// Arguments come by value, so 'map' and the output option can be added without touching the
// caller's list. Every call writes the same map.svg in dir, replacing the one before.
SqlRun map_sql(const TempDir &dir, std::vector<std::string> args) {
    args.insert(args.begin(), "map");
    args.insert(args.end(), {"-o", dir.file("map.svg")});
    SqlRun run{run_nolva(args), {}};
    // Parsing only on success keeps a failed run from reading a map.svg left by an earlier call.
    if (run.outcome.status == 0) run.map = MapView::parse(read_file(dir.file("map.svg")));
    return run;
}

TEST(SqlFiles, FilesFoldersAndStandardInput) {
    TempDir dir;
    write_file(dir.file("shop.sql"), shop_sql);
    // Migrations apply in name order: 002 renames what 001 made, 010 comes last.
    ::mkdir(dir.file("migrations").c_str(), 0755);
    // The last migration is written first, so the order the tool applies comes from the names, not
    // from when the files were made.
    write_file(dir.file("migrations/010_lines.sql"),
               "CREATE TABLE lines (order_id INTEGER REFERENCES orders(id), qty INTEGER);");
    write_file(dir.file("migrations/001_init.sql"), shop_sql);
    write_file(dir.file("migrations/002_rename.sql"),
               "ALTER TABLE customers RENAME TO clients; ALTER TABLE clients ADD COLUMN name TEXT;");
    // A file without the .sql ending sits in the folder; the runs below expect status 0 and
    // nothing on standard error, so it must be passed over.
    write_file(dir.file("migrations/notes.txt"), "not SQL");
    // A byte-order mark first is not SQL.
    write_file(dir.file("extra.sql"), "\xEF\xBB\xBF" "CREATE TABLE audit (id INTEGER PRIMARY KEY, at TEXT);");

    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> nodes;
        size_t edges;
    } cases[] = {
        {{dir.file("shop.sql"), "--dialect", "sqlite"}, {"main.customers", "main.orders"}, 1},
        {{dir.file("shop.sql"), dir.file("extra.sql"), "--dialect", "sqlite"},
         {"main.audit", "main.customers", "main.orders"}, 1},
        {{dir.file("migrations"), "--dialect", "sqlite"}, {"main.clients", "main.lines", "main.orders"}, 2},
    };
    // Nodes are compared as a list in MapView's order. The migrations case has clients, not
    // customers, and two edges because lines points at orders.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[0]);
        SqlRun run = map_sql(dir, c.args);
        ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
        EXPECT_EQ(run.outcome.err, "");
        std::vector<std::string> nodes;
        for (const auto &[id, attrs] : run.map.nodes) nodes.push_back(id);
        EXPECT_EQ(nodes, c.nodes);
        EXPECT_EQ(run.map.edges.size(), c.edges);
        // SQL files carry no row counts or sizes, so the map's title says so.
        EXPECT_EQ(run.map.core_sublabel, "rows and sizes unknown");
    }
    // With a trailing slash, the label is still the folder's name.
    SqlRun migrated = map_sql(dir, {dir.file("migrations/"), "--dialect", "sqlite"});
    ASSERT_EQ(migrated.outcome.status, 0);
    EXPECT_EQ(migrated.map.core_label, "migrations");
    // The foreign key that 001 made against customers follows the rename to clients in 002.
    EXPECT_NE(migrated.map.edge("main.orders", "main.clients"), nullptr);
    EXPECT_NE(column(columns_of(migrated.map.nodes["main.clients"]), "name"), nullptr);

    // Standard input, given as "-".
    std::string command = std::string(NOLVA_CLI) + " map - --dialect sqlite -o " + dir.file("stdin.svg") + " < " +
                          dir.file("shop.sql") + " 2> " + dir.file("err.txt");
    // Standard input is given as '-', here fed from shop.sql; the map's label becomes 'stdin'.
    ASSERT_EQ(std::system(command.c_str()), 0) << read_file(dir.file("err.txt"));
    MapView piped = MapView::parse(read_file(dir.file("stdin.svg")));
    EXPECT_EQ(piped.nodes.size(), 2u);
    EXPECT_EQ(piped.core_label, "stdin");
}

TEST(SqlFiles, TheDumpOfADatabaseGivesItsMap) {
    TempDir dir;
    // A database with a view, a trigger, an index, a WITHOUT ROWID table, rows and statistics, so
    // its dump holds more than CREATE TABLE statements.
    make_sqlite(dir.file("shop.db"), R"sql(
        CREATE TABLE customers (id INTEGER PRIMARY KEY, email TEXT NOT NULL UNIQUE);
        CREATE TABLE orders (id INTEGER PRIMARY KEY, customer_id INTEGER REFERENCES customers ON DELETE CASCADE,
                             note TEXT);
        CREATE TABLE lines (order_id INTEGER, n INTEGER, PRIMARY KEY (order_id, n),
                            FOREIGN KEY (order_id) REFERENCES orders (id)) WITHOUT ROWID;
        CREATE INDEX orders_customer ON orders (customer_id);
        CREATE VIEW big AS SELECT * FROM orders WHERE id > 10;
        CREATE TRIGGER stamp AFTER INSERT ON orders BEGIN UPDATE orders SET note = 'new' WHERE id = NEW.id; END;
        INSERT INTO customers VALUES (1, 'a@example.com'), (2, 'b@example.com');
        INSERT INTO orders (customer_id) VALUES (1), (2), (2);
        ANALYZE;
    )sql");
    // Needs the sqlite3 command-line shell on PATH.
    std::string command = "sqlite3 " + dir.file("shop.db") + " .dump > " + dir.file("shop.sql");
    ASSERT_EQ(std::system(command.c_str()), 0);
    // --no-sizes leaves the live map without sizes, like the dump's. -q keeps the dump run's
    // dialect note off standard error.
    SqlRun live = map_sql(dir, {dir.file("shop.db"), "--no-sizes"});
    SqlRun dumped = map_sql(dir, {dir.file("shop.sql"), "-q"});
    ASSERT_EQ(live.outcome.status, 0) << live.outcome.err;
    ASSERT_EQ(dumped.outcome.status, 0) << dumped.outcome.err;
    ASSERT_EQ(dumped.map.nodes.size(), live.map.nodes.size());
    for (const auto &[id, attrs] : live.map.nodes) {
        SCOPED_TRACE(id);
        ASSERT_EQ(dumped.map.nodes.count(id), 1u);
        const Attrs &other = dumped.map.nodes.at(id);
        // Only attributes both sources can know are compared; row counts and sizes are not among
        // them.
        for (const char *key : {"data-table-type", "data-fk-count", "data-index-count", "data-column-count"}) {
            EXPECT_EQ(other.at(key), attrs.at(key)) << key;
        }
        // Columns must match one for one and in order, by name and type.
        std::vector<ColumnDetail> a = columns_of(attrs), b = columns_of(other);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(b[i].name, a[i].name);
            EXPECT_EQ(b[i].type, a[i].type);
        }
    }
    EXPECT_EQ(dumped.map.edges.size(), live.map.edges.size());
}

TEST(SqlFiles, ASchemaFileMayNotReachFilesOrLoadCode) {
    TempDir dir;
    struct Case {
        std::string statement;
        std::string message;
    } cases[] = {
        {"ATTACH DATABASE '" + dir.file("planted.db") + "' AS p;", "ATTACH and DETACH are refused"},
        {"SELECT load_extension('" + dir.file("evil.so") + "');", "load_extension() is refused"},
        {"VACUUM INTO '" + dir.file("copy.db") + "';", "VACUUM is refused"},
        {"vacuum;", "VACUUM is refused"},
        {"PRAGMA temp_store_directory = '" + dir.path() + "';", "PRAGMA temp_store_directory is refused"},
        {"PRAGMA data_store_directory = '" + dir.path() + "';", "PRAGMA data_store_directory is refused"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.statement);
        write_file(dir.file("evil.sql"), "CREATE TABLE t (x);\n" + c.statement + "\nCREATE TABLE u (y);\n");
        SqlRun run = map_sql(dir, {dir.file("evil.sql"), "--dialect", "sqlite"});
        EXPECT_EQ(run.outcome.status, 1);
        EXPECT_NE(run.outcome.err.find(dir.file("evil.sql") + ":2:"), std::string::npos) << run.outcome.err;
        EXPECT_NE(run.outcome.err.find(c.message), std::string::npos) << run.outcome.err;
        // Skipped with --keep-going: the rest of the file is still read.
        SqlRun skipped = map_sql(dir, {dir.file("evil.sql"), "--dialect", "sqlite", "--keep-going"});
        ASSERT_EQ(skipped.outcome.status, 0) << skipped.outcome.err;
        // With --keep-going, the refusal is reported as a warning instead.
        EXPECT_NE(skipped.outcome.err.find("warning: "), std::string::npos);
        EXPECT_EQ(skipped.map.nodes.size(), 2u);
        // Only the script and the map remain in the folder: no refused statement made a file
        // there.
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"evil.sql", "map.svg"}));
        // Removing the map keeps the next case's folder check to its own output.
        std::remove(dir.file("map.svg").c_str());
    }
}

TEST(SqlFiles, AFailingStatementIsShownWhereItFails) {
    TempDir dir;
    struct Case {
        std::string dialect;
        std::string sql;
        std::string position;   // file:line:column
        std::string statement;  // the statement's first line, as quoted
        // In the sqlite row, column 20 of '  z TEXT CHECK (z >)' is the closing parenthesis, so
        // the caret follows 19 spaces after the gutter. In the postgresql row, column 10 is the R
        // of REFRENCES, after 9 spaces.
        std::string snippet;    // the source line with the caret under the column
    } cases[] = {
        {"sqlite", "CREATE TABLE a (x);\n\nCREATE TABLE b (\n  y INTEGER,\n  z TEXT CHECK (z >)\n);\n", ":5:20:",
         "CREATE TABLE b (", "   5 |   z TEXT CHECK (z >)\n     | " + std::string(19, ' ') + "^"},
        {"postgresql", "CREATE TABLE a (x int);\n-- café\nCREATE TABLE \"é\" (\n  y int,\n  z text REFRENCES a\n);\n",
         ":5:10:", "CREATE TABLE \"é\" (", "   5 |   z text REFRENCES a\n     | " + std::string(9, ' ') + "^"},
        {"postgresql", "CREATE TABLE a (x int);\nALTER TABLE missing ADD COLUMN y int;\n", ":2:13:",
         "ALTER TABLE missing ADD COLUMN y int;", "relation missing does not exist"},
        {"sqlite", "CREATE TABLE t (x);\nCREATE TABLE t (y);\n", ":2:14:", "CREATE TABLE t (y);", "already exists"},
        // A control character in the statement is shown, never sent raw.
        {"sqlite", "CREATE \x1b[2J TABLE t (x);\n", ":1:8:", "CREATE \\x1b[2J TABLE t (x);", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        write_file(dir.file("bad.sql"), c.sql);
        SqlRun run = map_sql(dir, {dir.file("bad.sql"), "--dialect", c.dialect});
        EXPECT_EQ(run.outcome.status, 1);
        const std::string &err = run.outcome.err;
        // The position, the statement's first line and the snippet are searched for separately, so
        // their order in the message is not checked.
        EXPECT_NE(err.find(dir.file("bad.sql") + c.position + " error: "), std::string::npos) << err;
        EXPECT_NE(err.find("in the statement \"" + c.statement + "\""), std::string::npos) << err;
        EXPECT_NE(err.find(c.snippet), std::string::npos) << err;
        EXPECT_NE(err.find("nolva: " + dir.file("bad.sql") + ": stopped at the failing statement"), std::string::npos);
        // A stopped run writes no map file.
        EXPECT_FALSE(file_exists(dir.file("map.svg")));
    }
}

TEST(SqlFiles, DialectIsGuessedAndSaid) {
    TempDir dir;
    struct Case {
        std::string sql;
        std::string dialect;
        std::string node;
    } cases[] = {
        {shop_sql, "SQLite", "main.customers"},
        {"CREATE TABLE t (a, b);", "SQLite", "main.t"},
        {"SET search_path = app;\nCREATE SCHEMA app;\nCREATE TABLE t (id serial PRIMARY KEY);", "PostgreSQL", "app.t"},
        {"CREATE TABLE t (id integer PRIMARY KEY);", "PostgreSQL", "public.t"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        write_file(dir.file("s.sql"), c.sql);
        // No --dialect here, so the tool guesses and says so in one note.
        SqlRun run = map_sql(dir, {dir.file("s.sql")});
        ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
        EXPECT_EQ(run.outcome.err,
                  "nolva: note: read the SQL as " + c.dialect + " (guessed from its content; --dialect sets it)\n");
        EXPECT_EQ(run.map.nodes.count(c.node), 1u);
        // -q removes the note and leaves standard error empty.
        EXPECT_EQ(map_sql(dir, {dir.file("s.sql"), "-q"}).outcome.err, "");
    }
    // -v counts what was left aside.
    write_file(dir.file("s.sql"), shop_sql);
    // shop_sql holds seven statements; -v reports three as shaping the map and four left aside.
    SqlRun verbose = map_sql(dir, {dir.file("s.sql"), "--dialect", "sqlite", "-v"});
    EXPECT_NE(verbose.outcome.err.find("nolva: 7 statements (SQLite): 3 shaped the map, 4 left aside"),
              std::string::npos)
        << verbose.outcome.err;
}

TEST(SqlFiles, WrongCommandLines) {
    TempDir dir;
    write_file(dir.file("s.sql"), "CREATE TABLE t (x);");
    make_sqlite(dir.file("x.db"), "CREATE TABLE t (x);");
    struct Case {
        std::vector<std::string> args;
        // Status 2 marks an invalid command line; status 1 marks a run that fails on what it was
        // given.
        int status;
        std::string message;
    } cases[] = {
        {{"map", dir.file("s.sql"), "--dialect", "mysql"}, 2, "invalid value 'mysql' for '--dialect'"},
        {{"map", dir.file("x.db"), "--dialect", "sqlite"}, 2, "'--dialect' applies to SQL files only"},
        {{"map", dir.file("x.db"), "--keep-going"}, 2, "'--keep-going' applies to SQL files only"},
        {{"map", dir.file("s.sql"), "--count-rows"}, 2, "SQL files hold no rows"},
        {{"map", dir.file("s.sql"), "--attach", dir.file("x.db")}, 2, "'--attach' works with SQLite sources only"},
        {{"map", dir.file("s.sql"), dir.file("x.db")}, 2, "takes one SOURCE"},
        {{"map", dir.file("missing.sql")}, 1, dir.file("missing.sql") + ": no such file"},
        {{"map", "-", "-"}, 1, "standard input given twice"},
        // The map never replaces the schema it is drawn from, however spelt.
        {{"map", dir.file("s.sql"), "-o", dir.path() + "/./s.sql"}, 1, "the map would replace it"},
        {{"map", dir.path(), "-o", dir.file("s.sql")}, 1, "the map would replace it"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[1]);
        Outcome run = run_nolva(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // The -o cases aimed at s.sql, spelt with ./ or reached through the folder, must leave its
    // content untouched.
    EXPECT_EQ(read_file(dir.file("s.sql")), "CREATE TABLE t (x);");
}

}  // namespace
