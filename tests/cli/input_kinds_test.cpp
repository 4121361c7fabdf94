// What nolva reads: only regular files, never a pipe or a device (which
// would block or stream without end), never an empty or foreign file as a
// database, never a map beyond the size limit; and a schema filter that
// matches nothing is an error that lists the schemas there are.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "cli_spawn.h"
#include "cli_support.h"

using namespace clitest;

namespace {

TEST(InputKinds, OnlyRegularFilesAreRead) {
    TempDir dir;
    make_sqlite(dir.file("ok.db"), "CREATE TABLE t (id INTEGER PRIMARY KEY);");
    // A FIFO with no writer blocks anyone who opens it for reading, which is how a run that read
    // it would hang.
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    write_file(dir.file("empty.db"), "");
    // A map file just over the limit, without writing 4 GiB: a sparse file.
    int fd = ::open(dir.file("huge.svg").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // The size is 4 GiB plus one byte, 4294967297, just past the limit the message names.
    ASSERT_EQ(::ftruncate(fd, (off_t{4} << 30) + 1), 0);
    ::close(fd);
    write_file(dir.file("map.svg"), "the previous map");
    // The snapshot is taken after every fixture exists, so any file a run leaves behind changes
    // the listing.
    std::vector<std::string> entries = dir.entries();
    std::string pipe = dir.file("pipe"), ok = dir.file("ok.db"), out = dir.file("map.svg");

    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"map", pipe, "-o", out}, pipe + ": is a named pipe (FIFO), not a SQLite database file"},
        {{"map", ok, "--attach", pipe, "-o", out}, pipe + ": is a named pipe (FIFO), not a SQLite database file"},
        {{"map", "/dev/zero", "-o", out}, "/dev/zero: is a character device, not a SQLite database file"},
        {{"map", "/dev/null", "-o", out}, "/dev/null: is a character device, not a SQLite database file"},
        {{"map", dir.file("empty.db"), "-o", out}, dir.file("empty.db") + ": is empty, not a SQLite database"},
        {{"map", ok, "--attach", "e=" + dir.file("empty.db"), "-o", out},
         dir.file("empty.db") + ": is empty, not a SQLite database"},
        {{"view", pipe, "-o", out}, pipe + ": is a named pipe (FIFO); the map must be a regular file"},
        {{"view", "/dev/zero", "-o", out}, "/dev/zero: is a character device; the map must be a regular file"},
        {{"view", dir.file("huge.svg"), "-o", out}, dir.file("huge.svg") + ": larger than 4 GiB, too large for the map"},
    };
    for (const auto &c : cases) {
        std::string shown;
        // An argument without '/' gives rfind npos, and npos + 1 wraps to 0, so the whole word is
        // kept. "/dev/zero" shows as "zero".
        for (const auto &a : c.args) shown += a.substr(a.rfind('/') + 1) + " ";
        SCOPED_TRACE(shown);
        SpawnSetup setup;
        setup.time_limit_seconds = 10;
        bool timed_out = false;
        Outcome run = run_nolva_with(c.args, setup, &timed_out);
        // The run must end within the 10-second limit set above, so an input that blocks fails
        // this case.
        EXPECT_FALSE(timed_out);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "nolva: " + c.message + "\n");
        EXPECT_EQ(read_file(out), "the previous map");
        EXPECT_EQ(dir.entries(), entries);
    }
}

TEST(InputKinds, SourceGivenTwiceIsAUsageError) {
    TempDir dir;
    make_sqlite(dir.file("ok.db"), "CREATE TABLE t (id INTEGER PRIMARY KEY);");
    // A hard link gives a second path to the same file, so the source must be recognised as
    // repeated even though the path differs.
    ASSERT_EQ(::link(dir.file("ok.db").c_str(), dir.file("same.db").c_str()), 0);
    ::mkdir(dir.file("sub").c_str(), 0755);
    for (const auto &args : std::vector<std::vector<std::string>>{
             {"map", dir.file("ok.db"), "--attach", dir.file("ok.db")},
             {"map", dir.file("ok.db"), "--attach", "a=" + dir.file("same.db")},
             {"map", dir.file("ok.db"), "--attach", "a=" + dir.file("sub/../ok.db")},
         }) {
        SCOPED_TRACE(args.back());
        Outcome run = run_nolva(args);
        EXPECT_EQ(run.status, 2);
        // Status 2 with nothing on stdout marks a usage error, unlike the status 1 of the failures
        // above.
        EXPECT_NE(run.err.find(": given twice"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST(InputKinds, SchemaFilterMatchingNothingListsTheSchemas) {
    TempDir dir;
    make_sqlite(dir.file("shop.db"), "CREATE TABLE t (id INTEGER PRIMARY KEY);");
    make_sqlite(dir.file("loans.db"), "CREATE TABLE l (id INTEGER PRIMARY KEY);");
    std::vector<std::string> base = {"map", dir.file("shop.db"), "--attach", "lending=" + dir.file("loans.db"),
                                     "-o", dir.file("map.svg")};
    struct Case {
        std::vector<std::string> filter;
        std::string message;  // empty: the map is drawn
    } cases[] = {
        {{"--schema", "nomatch*"},
         "nolva: no schema matches --schema 'nomatch*'; the database has 2 schemas: 'main', 'lending'\n"},
        {{"--exclude-schema", "*"}, "nolva: no schema matches --exclude-schema '*'; the database has 2 schemas"},
        {{"--schema", "lend*", "--exclude-schema", "lending"}, "no schema matches --schema 'lend*' --exclude-schema"},
        {{"--schema", "lend*"}, ""},
        {{"--schema", "nomatch", "--schema", "main"}, ""},
    };
    for (const auto &c : cases) {
        // The trace shows the first pattern, which is unique among the cases.
        SCOPED_TRACE(c.filter[1]);
        std::vector<std::string> args = base;
        args.insert(args.end(), c.filter.begin(), c.filter.end());
        Outcome run = run_nolva(args);
        EXPECT_EQ(run.status, c.message.empty() ? 0 : 1);
        if (c.message.empty()) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        }
        // The map must exist exactly when the case expects success. The unlink below keeps the
        // next case from seeing this case's file.
        EXPECT_EQ(file_exists(dir.file("map.svg")), c.message.empty());
        ::unlink(dir.file("map.svg").c_str());
    }
}

TEST(InputKinds, SchemaFilterMatchingNothingInASchemaFile) {
    TempDir dir;
    write_file(dir.file("schema.sql"), "CREATE SCHEMA sales; CREATE TABLE sales.t (id integer PRIMARY KEY);"
                                       "CREATE TABLE u (id integer PRIMARY KEY);");
    struct Case {
        std::string dialect, listed;
    } cases[] = {{"postgresql", "2 schemas: 'public', 'sales'"}, {"sqlite", "1 schema: 'main'"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dialect);
        // The postgresql case runs first on the original file, and the sqlite case then overwrites
        // it with only the unqualified table, so the case order matters.
        std::string sql = c.dialect == "sqlite" ? "CREATE TABLE u (id integer PRIMARY KEY);" : "";
        if (!sql.empty()) write_file(dir.file("schema.sql"), sql);
        Outcome run = run_nolva({"map", dir.file("schema.sql"), "--dialect", c.dialect, "--schema", "nomatch*", "-o",
                                 dir.file("map.svg")});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("no schema matches --schema 'nomatch*'; the database has " + c.listed + "\n"),
                  std::string::npos)
            << run.err;
        EXPECT_FALSE(file_exists(dir.file("map.svg")));
    }
}

TEST(InputKinds, PostgresSchemaFilterMatchingNothingListsTheSchemas) {
    std::string why;
    auto db = PgDatabase::create(why);
    // Without a reachable server the test is skipped, not failed, with the reason from create.
    if (!db) GTEST_SKIP() << why;
    // An empty schema counts: a filter that names it draws an empty map.
    db->exec("CREATE SCHEMA sales; CREATE SCHEMA \"odd name\"; CREATE SCHEMA empty_one;"
             "CREATE TABLE sales.t (id integer PRIMARY KEY); DROP SCHEMA public CASCADE");
    TempDir dir;
    // The connection string from conninfo stands in the place of a database file.
    Outcome none = run_nolva({"map", db->conninfo(), "--schema", "nomatch*", "-o", dir.file("map.svg")});
    EXPECT_EQ(none.status, 1);
    // public is missing from the list because of the DROP above, and the quoted schema name keeps
    // its space.
    EXPECT_EQ(none.err,
              "nolva: no schema matches --schema 'nomatch*'; the database has 3 schemas: "
              "'empty_one', 'odd name', 'sales'\n");
    EXPECT_FALSE(file_exists(dir.file("map.svg")));
    // empty_* matches only empty_one, which has no tables: the run succeeds and draws a map with
    // no nodes.
    Outcome empty = run_nolva({"map", db->conninfo(), "--schema", "empty_*", "-o", dir.file("map.svg")});
    EXPECT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(MapView::parse(read_file(dir.file("map.svg"))).nodes.size(), 0u);
}

}  // namespace
