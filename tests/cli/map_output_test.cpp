// Where `nolva map -o`, `--html` and `nolva view -o` write: never over one
// of their own inputs, devices and pipes in place, through symbolic links,
// keeping permission bits, with long names, and nothing at all before the
// result is ready.
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "cli_spawn.h"
#include "cli_support.h"
#include "temp_cleanup.h"

using namespace clitest;

namespace {

mode_t mode_of(const std::string &path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

std::vector<std::string> entries_of(const std::string &folder) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

const char *small_db = "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT);";

TEST(MapOutput, NeverWritesOverAnInput) {
    TempDir dir;
    make_sqlite(dir.file("x.db"), small_db);
    make_sqlite(dir.file("y.db"), "CREATE TABLE u (id INTEGER PRIMARY KEY);");
    ::mkdir(dir.file("sub").c_str(), 0755);
    ASSERT_EQ(::link(dir.file("y.db").c_str(), dir.file("y-hard.db").c_str()), 0);
    ASSERT_EQ(::symlink("x.db", dir.file("x-link.db").c_str()), 0);
    Outcome svg = run_nolva({"map", dir.file("x.db")});
    write_file(dir.file("map.svg"), svg.out);
    write_file(dir.file("x.db-journal"), "");  // a journal beside the source is part of it
    ::mkdir(dir.file("migrations").c_str(), 0755);
    write_file(dir.file("migrations/001.sql"), "CREATE TABLE a (id integer PRIMARY KEY);");
    write_file(dir.file("schema.sql"), "CREATE TABLE b (id integer PRIMARY KEY);");
    std::vector<std::string> files = {"x.db", "y.db", "map.svg", "schema.sql", "migrations/001.sql"};
    std::map<std::string, std::string> before;
    for (const auto &f : files) before[f] = read_file(dir.file(f));
    std::vector<std::string> entries = dir.entries();

    struct Case {
        std::vector<std::string> args;
        std::string input;
        bool sql = false;  // a SQL schema file, refused in its own words
    } cases[] = {
        {{"map", dir.file("x.db"), "-o", dir.file("x.db")}, dir.file("x.db")},
        {{"map", dir.file("x.db"), "-o", dir.file("sub/../x.db")}, dir.file("x.db")},
        {{"map", dir.file("x.db"), "--html", "-o", dir.file("x.db")}, dir.file("x.db")},
        {{"map", dir.file("x.db"), "--attach", dir.file("y.db"), "-o", dir.file("y.db")}, dir.file("y.db")},
        {{"map", dir.file("x.db"), "--attach", "s=" + dir.file("y.db"), "-o", dir.file("y-hard.db")}, dir.file("y.db")},
        {{"map", dir.file("x.db"), "-o", dir.file("x-link.db")}, dir.file("x.db")},
        {{"map", dir.file("x.db"), "-o", dir.file("x.db-journal")}, dir.file("x.db")},
        {{"view", dir.file("map.svg"), "-o", dir.file("map.svg")}, dir.file("map.svg")},
        {{"map", dir.file("schema.sql"), "-o", dir.file("schema.sql")}, dir.file("schema.sql"), true},
        {{"map", dir.file("migrations"), "-o", dir.file("migrations/001.sql")}, dir.file("migrations/001.sql"), true},
        {{"map", dir.file("migrations/"), dir.file("schema.sql"), "-o", dir.file("schema.sql")},
         dir.file("schema.sql"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.back());
        Outcome run = run_nolva(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find((c.sql ? "is the SQL file " : "the input ") + c.input), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.sql ? "the map would replace it" : "refusing to write over it"), std::string::npos)
            << run.err;
        for (const auto &f : files) EXPECT_EQ(read_file(dir.file(f)), before[f]) << f;
        EXPECT_EQ(dir.entries(), entries);
        EXPECT_TRUE(S_ISLNK(mode_of(dir.file("x-link.db"))));
    }
    // A SQL schema read from standard input, written over: `nolva map - -o schema.sql < schema.sql`.
    SpawnSetup from_stdin;
    from_stdin.stdin_path = dir.file("schema.sql");
    Outcome piped = run_nolva_with({"map", "-", "-o", dir.file("schema.sql")}, from_stdin);
    EXPECT_EQ(piped.status, 1);
    EXPECT_NE(piped.err.find("is the same file as standard input; refusing"), std::string::npos) << piped.err;
    EXPECT_EQ(read_file(dir.file("schema.sql")), before["schema.sql"]);
    // Standard output appending to an input: `nolva map x.db >> x.db`.
    for (const auto &[args, input] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"map", dir.file("x.db")}, "x.db"},
             {{"map", dir.file("x.db"), "--attach", dir.file("y.db"), "-o", "-"}, "y.db"},
             {{"view", dir.file("map.svg")}, "map.svg"}}) {
        SCOPED_TRACE(input);
        SpawnSetup setup;
        setup.stdout_path = dir.file(input);
        setup.stdout_append = true;
        Outcome run = run_nolva_with(args, setup);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("standard output: is the same file as the input"), std::string::npos) << run.err;
        for (const auto &f : files) EXPECT_EQ(read_file(dir.file(f)), before[f]) << f;
    }
}

// A character device of our own: as root the real /dev/null and /dev/full
// must not be put at risk by a broken build, so copies are made with mknod.
std::string device(const TempDir &dir, const std::string &name, unsigned minor) {
    if (::geteuid() != 0) return "/dev/" + name;
    std::string path = dir.file(name);
    if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0) return {};
    // A container may allow making the node but not opening it.
    int fd = ::open(path.c_str(), O_WRONLY);
    if (fd < 0) {
        ::unlink(path.c_str());
        return {};
    }
    ::close(fd);
    return path;
}

TEST(MapOutput, DevicesAndPipesAreWrittenInPlace) {
    TempDir dir, devices;
    make_sqlite(dir.file("x.db"), small_db);
    std::string null_dev = device(devices, "null", 3), full_dev = device(devices, "full", 7);
    bool have_devices = !null_dev.empty() && !full_dev.empty();
    Outcome svg = run_nolva({"map", dir.file("x.db")});
    write_file(dir.file("map.svg"), svg.out);
    std::vector<std::string> entries = dir.entries();

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"map", dir.file("x.db"), "-o", null_dev}, 0, ""},
        {{"view", dir.file("map.svg"), "-o", null_dev}, 0, ""},
        {{"map", dir.file("x.db"), "-o", full_dev}, 1, full_dev + ": cannot write: No space left on device"},
        {{"map", dir.file("x.db"), "--html", "-o", full_dev}, 1, "No space left on device"},
        {{"view", dir.file("map.svg"), "-o", full_dev}, 1, "No space left on device"},
    };
    for (const auto &c : cases) {
        if (!have_devices) break;  // the named pipe below still runs
        SCOPED_TRACE(c.args[0] + " -o " + c.args.back());
        Outcome run = run_nolva(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_TRUE(S_ISCHR(mode_of(null_dev)));
        EXPECT_TRUE(S_ISCHR(mode_of(full_dev)));
        EXPECT_EQ(devices.entries().size(), ::geteuid() == 0 ? 2u : 0u);  // no temporary file beside them
    }

    // A named pipe gets the map itself, and stays a pipe.
    std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (bool html : {false, true}) {
        std::string received;
        std::thread reader([&] {
            received = read_file(fifo);
        });
        std::vector<std::string> args = {"map", dir.file("x.db"), "-o", fifo};
        if (html) args.push_back("--html");
        bool timed_out = false;
        Outcome run = run_nolva_with(args, SpawnSetup{}, &timed_out);
        if (timed_out) {
            std::ofstream unblock(fifo);  // let the reader thread end
        }
        reader.join();
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(received.find(html ? "<!DOCTYPE html>" : "<svg"), 0u);
        EXPECT_TRUE(S_ISFIFO(mode_of(fifo)));
    }
    entries.push_back("pipe");
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(dir.entries(), entries);
}

TEST(MapOutput, LinksPermissionsAndLongNames) {
    TempDir dir;
    make_sqlite(dir.file("x.db"), small_db);
    ::mkdir(dir.file("out").c_str(), 0755);
    ::mkdir(dir.file("real").c_str(), 0755);
    write_file(dir.file("real/private.svg"), "old");
    ::chmod(dir.file("real/private.svg").c_str(), 0600);
    write_file(dir.file("real/shared.svg"), "old");
    ::chmod(dir.file("real/shared.svg").c_str(), 0640);
    ASSERT_EQ(::symlink("../real/shared.svg", dir.file("out/link.svg").c_str()), 0);
    ASSERT_EQ(::symlink("../real/new.svg", dir.file("out/dangling.svg").c_str()), 0);
    std::string long_name = std::string(255 - 4, 'n') + ".svg";  // NAME_MAX on the usual file systems

    struct Case {
        std::string output;     // what -o names
        std::string written;    // the file that must hold the map
        mode_t mode;            // its permission bits afterwards
    } cases[] = {
        {dir.file("real/private.svg"), dir.file("real/private.svg"), 0600},
        {dir.file("out/link.svg"), dir.file("real/shared.svg"), 0640},
        {dir.file("out/dangling.svg"), dir.file("real/new.svg"), 0666 & ~[] {
             mode_t mask = ::umask(0);
             ::umask(mask);
             return mask;
         }()},
        {dir.file("out/" + long_name), dir.file("out/" + long_name), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.output.substr(dir.path().size()).substr(0, 40));
        for (bool html : {false, true}) {
            std::vector<std::string> args = {"map", dir.file("x.db"), "-o", c.output};
            if (html) args.push_back("--html");
            Outcome run = run_nolva(args);
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(read_file(c.written).find(html ? "<!DOCTYPE html>" : "<svg"), 0u);
            if (c.mode != 0) {
                EXPECT_EQ(mode_of(c.written) & 07777, c.mode);
            }
        }
    }
    EXPECT_TRUE(S_ISLNK(mode_of(dir.file("out/link.svg"))));
    EXPECT_TRUE(S_ISLNK(mode_of(dir.file("out/dangling.svg"))));
    // No temporary file is left anywhere.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"out", "real", "x.db"}));
    std::vector<std::string> out_entries = {"dangling.svg", "link.svg", long_name};
    std::sort(out_entries.begin(), out_entries.end());
    EXPECT_EQ(entries_of(dir.file("out")), out_entries);
    EXPECT_EQ(entries_of(dir.file("real")), (std::vector<std::string>{"new.svg", "private.svg", "shared.svg"}));
}

TEST(MapOutput, AFileTheUserMayNotWriteIsNotReplaced) {
    // Replacing goes through the folder, which the user may write: the
    // file's own permission must still be asked. Root may write anything,
    // so the run is made as an ordinary user.
    TempDir dir;
    make_sqlite(dir.file("x.db"), small_db);
    ::chmod(dir.path().c_str(), 0777);
    write_file(dir.file("locked.svg"), "kept");
    ::chmod(dir.file("locked.svg").c_str(), 0444);
    SpawnSetup setup;
    setup.as_nobody = true;
    // A build inside a folder only its owner may enter (mktemp -d makes such
    // folders) cannot be run by another user at all: exec fails with 127.
    if (run_nolva_with({"--version"}, setup).status == 127) {
        GTEST_SKIP() << "the user 'nobody' cannot run " << NOLVA_CLI << " from where it was built";
    }
    for (bool html : {false, true}) {
        std::vector<std::string> args = {"map", dir.file("x.db"), "-o", dir.file("locked.svg")};
        if (html) args.push_back("--html");
        Outcome run = run_nolva_with(args, setup);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "nolva: " + dir.file("locked.svg") + ": cannot write: Permission denied\n");
        EXPECT_EQ(read_file(dir.file("locked.svg")), "kept");
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"locked.svg", "x.db"}));
    }
}

// Holds an exclusive lock on a SQLite file, so that a reader waits in its
// catalog read (up to its busy timeout) until release().
class LockedDatabase {
public:
    explicit LockedDatabase(const std::string &path) {
        sqlite3_open(path.c_str(), &db_);
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~LockedDatabase() { release(); }
    void release() {
        if (db_ == nullptr) return;
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
        db_ = nullptr;
    }

private:
    sqlite3 *db_ = nullptr;
};

TEST(MapOutput, NothingIsCreatedDuringTheCatalogRead) {
    TempDir dir, out;
    make_sqlite(dir.file("x.db"), small_db);
    struct Case {
        const char *what;
        std::vector<int> ignored;
        int signo;
        int status;             // once the lock is gone
        bool map_written;
    } cases[] = {
        {"killed", {}, SIGKILL, 128 + SIGKILL, false},
        {"interrupted", {}, SIGINT, 128 + SIGINT, false},
        {"hangup under nohup", {SIGHUP}, SIGHUP, 0, true},
        {"interrupt ignored", {SIGINT}, SIGINT, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LockedDatabase lock(dir.file("x.db"));
        SpawnSetup setup;
        setup.ignored_signals = c.ignored;
        Running run({"map", dir.file("x.db"), "-o", out.file("map.svg")}, setup);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_EQ(out.entries(), std::vector<std::string>{});  // still reading: nothing in the folder
        run.send(c.signo);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        lock.release();
        Outcome done = run.wait();
        EXPECT_EQ(done.status, c.status) << done.err;
        EXPECT_EQ(out.entries(), c.map_written ? std::vector<std::string>{"map.svg"} : std::vector<std::string>{});
        ::unlink(out.file("map.svg").c_str());
    }
}

TEST(MapOutput, SignalsRemoveTheTemporaryFileUnlessIgnoredFromTheStart) {
    struct Case {
        int signo;
        bool ignored_at_start;
    } cases[] = {{SIGHUP, true}, {SIGINT, true}, {SIGTERM, true}, {SIGHUP, false}, {SIGINT, false},
                 {SIGTERM, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signo)) + (c.ignored_at_start ? ", ignored" : ""));
        TempDir dir;
        std::string temp = dir.file(".nolva-test");
        write_file(temp, "partial");
        pid_t pid = ::fork();
        if (pid == 0) {
            if (c.ignored_at_start) ::signal(c.signo, SIG_IGN);
            nolva::cli::remove_on_signal(temp);
            ::raise(c.signo);
            ::_exit(0);  // reached only when the signal is ignored
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (c.ignored_at_start) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_TRUE(file_exists(temp));
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signo) << status;
            EXPECT_FALSE(file_exists(temp));
        }
    }
}

}  // namespace
