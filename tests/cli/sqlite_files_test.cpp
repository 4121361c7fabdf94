// SQLite files as users really have them: many attached files, files that a
// read-only connection cannot recover, files it may not read, databases in
// WAL mode. Every failure names the file by its path and its real cause.
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include "cli_support.h"
#include "errors.h"
#include "readers.h"

using namespace nolva::cli;
using namespace clitest;

namespace {

// An open connection that writes, kept for the length of a test.
class Writer {
public:
    explicit Writer(const std::string &path) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
    }
    ~Writer() { sqlite3_close(db_); }
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;
    void exec(const std::string &sql) {
        char *error = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
    }

private:
    sqlite3 *db_ = nullptr;
};

// The message of the reader's failure on `path`, or "" when it reads. With
// `as_nobody` the read runs in a child process without root's rights, so
// that permissions apply whoever runs the tests.
std::string failure_of(const std::string &path, const std::vector<Attachment> &attach, bool as_nobody = false) {
    auto read = [&]() -> std::string {
        try {
            read_sqlite_catalog(path, attach, {});
            return "";
        } catch (const Failure &e) {
            return e.what();
        }
    };
    if (!as_nobody || ::geteuid() != 0) return read();
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        std::string message = read();
        ssize_t ignored = ::write(fds[1], message.data(), message.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string message;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) message.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return message;
}

// A copy of `db` with its rollback journal taken in the middle of a
// transaction that had to spill to the file: a hot journal.
void make_hot_journal(const TempDir &dir, const std::string &name) {
    std::string work = dir.file("work.db");
    Writer w(work);
    w.exec("CREATE TABLE t (x); PRAGMA cache_size = 2; BEGIN;"
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)"
           " INSERT INTO t SELECT randomblob(2000) FROM n;");
    EXPECT_TRUE(file_exists(work + "-journal"));
    write_file(dir.file(name), read_file(work));
    write_file(dir.file(name) + "-journal", read_file(work + "-journal"));
    w.exec("ROLLBACK");
}

TEST(SqliteFiles, ThirtyAttachedFilesEachKeepTheirKeys) {
    TempDir dir;
    make_sqlite(dir.file("main.db"), "CREATE TABLE root (id INTEGER PRIMARY KEY);");
    std::vector<std::string> args = {"map", dir.file("main.db"), "-o", dir.file("map.svg")};
    for (int i = 0; i < 30; ++i) {
        std::string name = "part" + std::to_string(i);
        // The same table names in every file: a key must stay within its file.
        make_sqlite(dir.file(name + ".db"),
                    "CREATE TABLE parent (id INTEGER PRIMARY KEY);"
                    "CREATE TABLE child (id INTEGER PRIMARY KEY, parent_id INTEGER REFERENCES parent(id));");
        args.insert(args.end(), {"--attach", name + "=" + dir.file(name + ".db")});
    }
    Outcome run = run_nolva(args);
    ASSERT_EQ(run.status, 0) << run.err;
    MapView m = MapView::parse(read_file(dir.file("map.svg")));
    EXPECT_EQ(m.nodes.size(), 61u);
    EXPECT_EQ(m.schemas.size(), 31u);
    ASSERT_EQ(m.edges.size(), 30u);
    for (int i = 0; i < 30; ++i) {
        std::string schema = "part" + std::to_string(i);
        EXPECT_NE(m.edge(schema + ".child", schema + ".parent"), nullptr) << schema;
    }
}

TEST(SqliteFiles, MessagesNameTheRealCause) {
    TempDir dir;
    make_sqlite(dir.file("ok.db"), "CREATE TABLE t (x);");
    write_file(dir.file("notes.txt"), std::string(2048, 'x'));
    make_hot_journal(dir, "hot.db");

    // A WAL database whose writer died: frames in the WAL file, no index.
    {
        Writer w(dir.file("live.db"));
        w.exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
               "CREATE TABLE t (x); INSERT INTO t VALUES (1);");
        write_file(dir.file("crashed.db"), read_file(dir.file("live.db")));
        write_file(dir.file("crashed.db-wal"), read_file(dir.file("live.db-wal")));
        // Its first page never reached the main file.
        write_file(dir.file("walonly.db"), "");
        write_file(dir.file("walonly.db-wal"), read_file(dir.file("live.db-wal")));
    }
    make_sqlite(dir.file("secret.db"), "CREATE TABLE t (x);");
    // No rights at all: denied to an ordinary user, and to root's reader
    // running as nobody.
    ::mkdir(dir.file("closed").c_str(), 0700);
    make_sqlite(dir.file("closed/in.db"), "CREATE TABLE t (x);");
    ::chmod(dir.file("secret.db").c_str(), 0);
    ::chmod(dir.file("closed").c_str(), 0);
    ::chmod(dir.path().c_str(), 0755);

    write_file(dir.file("empty.db"), "");
    std::string sub = dir.file("odd?name=1&mode=rw.db");  // URI characters in a path stay a path
    make_sqlite(sub, "CREATE TABLE t (x);");
    struct Case {
        std::string path;
        std::vector<Attachment> attach;
        bool as_nobody;
        std::string expected;  // the whole message; "" when the file reads
    } cases[] = {
        {dir.file("hot.db"), {}, false,
         dir.file("hot.db") + ": needs recovery by a writer: open it once with write access"},
        {dir.file("ok.db"), {{"x", dir.file("hot.db")}}, false,
         dir.file("hot.db") + ": needs recovery by a writer: open it once with write access"},
        {dir.file("crashed.db"), {}, false,
         dir.file("crashed.db") + ": needs recovery by a writer: open it once with write access"},
        {dir.file("walonly.db"), {}, false,
         dir.file("walonly.db") + ": needs recovery by a writer: open it once with write access"},
        {dir.file("secret.db"), {}, true, dir.file("secret.db") + ": permission denied (the file cannot be read)"},
        {dir.file("ok.db"), {{"x", dir.file("secret.db")}}, true,
         dir.file("secret.db") + ": permission denied (the file cannot be read)"},
        {dir.file("closed/in.db"), {}, true, dir.file("closed/in.db") + ": permission denied on its directory"},
        {dir.file("ok.db"), {{"x", dir.file("notes.txt")}}, false,
         dir.file("notes.txt") + ": not a SQLite database (file is not a database)"},
        {dir.file("empty.db"), {}, false, dir.file("empty.db") + ": is empty, not a SQLite database"},
        {dir.file("ok.db"), {{"x", "/dev/null"}}, false, "/dev/null: is a character device, not a SQLite database file"},
        {dir.file("ok.db"), {{"x", sub}}, false, ""},
        {sub, {}, false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path + (c.attach.empty() ? "" : " + " + c.attach[0].path));
        std::string message = failure_of(c.path, c.attach, c.as_nobody);
        EXPECT_EQ(message, c.expected);
        EXPECT_EQ(message.find("file:"), std::string::npos);
    }
    ::chmod(dir.file("closed").c_str(), 0700);  // so that the folder can be removed
    // Nothing was recovered or created on the way.
    EXPECT_FALSE(file_exists(dir.file("crashed.db-shm")));
    EXPECT_FALSE(file_exists(dir.file("walonly.db-shm")));
    EXPECT_TRUE(file_exists(dir.file("hot.db-journal")));
}

TEST(SqliteFiles, WalDatabasesReadWithoutLeavingFiles) {
    TempDir dir;
    {
        Writer w(dir.file("clean.db"));
        w.exec("PRAGMA journal_mode = WAL; CREATE TABLE a (id INTEGER PRIMARY KEY);"
               "CREATE TABLE b (a_id INTEGER REFERENCES a(id));");
    }
    ASSERT_FALSE(file_exists(dir.file("clean.db-wal")));
    Catalog clean = read_sqlite_catalog(dir.file("clean.db"), {}, {});
    EXPECT_EQ(clean.relations.size(), 2u);
    EXPECT_EQ(clean.foreign_keys.size(), 1u);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"clean.db"});

    // A writer at work: the committed tables in its WAL file are read too.
    Writer w(dir.file("busy.db"));
    w.exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; CREATE TABLE first (x);");
    w.exec("CREATE TABLE second (y)");
    std::vector<std::string> before = dir.entries();
    Catalog busy = read_sqlite_catalog(dir.file("busy.db"), {{"c", dir.file("clean.db")}}, {});
    EXPECT_EQ(busy.relations.size(), 4u);
    EXPECT_GE(busy.find("main", "second"), 0);
    EXPECT_EQ(dir.entries(), before);
}

}  // namespace
