// What reaches the user's terminal: names and paths from input with their
// control characters made visible, URL sources without their passwords,
// and output that could not be written reported as a failure.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include <gtest/gtest.h>

#include "cli_spawn.h"
#include "cli_support.h"
#include "progress.h"
#include "source_display.h"
#include "terminal_text.h"

using namespace clitest;
using nolva::cli::display_url;
using nolva::cli::url_scheme;
using nolva::cli::visible;

namespace {

TEST(ShownText, ControlCharactersAreMadeVisible) {
    struct Case {
        std::string raw, shown;
    } cases[] = {
        {"plain name", "plain name"},
        {"tab\tstays", "tab\tstays"},
        {"title\x1b]0;pwned\x07", "title\\x1b]0;pwned\\x07"},
        {"clear\x1b[2J\x1b[H", "clear\\x1b[2J\\x1b[H"},
        {"back\bspace\rreturn\nline", "back\\x08space\\x0dreturn\\x0aline"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"del\x7f", "del\\x7f"},
        {"c1 \xc2\x9b" "31m csi", "c1 \\u009b31m csi"},          // U+009B, the one-byte CSI
        {"raw \x9b" "31m byte", "raw \\x9b31m byte"},               // not UTF-8: shown as a byte
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x97\xba", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x97\xba"},
        {"cut \xe2\x82", "cut \\xe2\\x82"},
        {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
    };
    for (const auto &c : cases) EXPECT_EQ(visible(c.raw), c.shown) << c.shown;
}

TEST(ShownText, HostileNamesNeverReachTheTerminalRaw) {
    TempDir dir;
    std::string evil = "t\x1b]0;pwned\x07\x1b[2J";
    make_sqlite(dir.file("x.db"), "CREATE TABLE \"" + evil + "\" (id INTEGER PRIMARY KEY);");
    // -v names the output; messages name the files.
    Outcome verbose = run_nolva({"map", dir.file("x.db"), "-v", "-o", dir.file(evil + ".svg")});
    Outcome missing = run_nolva({"map", dir.file(evil + ".db")});
    Outcome view = run_nolva({"view", dir.file(evil + ".svg"), "-o", dir.file(evil + ".svg")});
    for (const Outcome *run : {&verbose, &missing, &view}) {
        EXPECT_EQ(run->err.find_first_of("\x1b\x07"), std::string::npos) << run->err;
    }
    EXPECT_EQ(verbose.status, 0);
    EXPECT_NE(verbose.err.find("t\\x1b]0;pwned\\x07\\x1b[2J.svg)"), std::string::npos) << verbose.err;
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("t\\x1b]0;pwned\\x07\\x1b[2J.db: no such file"), std::string::npos) << missing.err;
    EXPECT_EQ(view.status, 1);
    EXPECT_NE(view.err.find("refusing to write over it"), std::string::npos) << view.err;
}

// Runs `body` with standard error going to a file; returns what it wrote.
template <typename Body>
std::string captured_stderr(Body body) {
    TempDir dir;
    std::fflush(stderr);
    int saved = ::dup(2);
    int fd = ::open(dir.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
    body();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    return read_file(dir.file("err"));
}

TEST(ShownText, ProgressLineShowsNamesWithoutTheirEscapes) {
    // The progress line names the table being counted, -v the output file.
    std::string evil = "t\x1b]0;pwned\x07\x1b[2J";
    std::string err = captured_stderr([&] {
        nolva::cli::Progress progress(true, true);
        progress.step("reading catalog");
        std::this_thread::sleep_for(std::chrono::milliseconds(150));  // past the redraw interval
        progress.detail("counting rows of " + evil);
        progress.finish("1 relations -> " + evil + ".svg");
    });
    EXPECT_NE(err.find("nolva: reading catalog: counting rows of t\\x1b]0;pwned\\x07\\x1b[2J..."), std::string::npos)
        << err;
    EXPECT_NE(err.find("-> t\\x1b]0;pwned\\x07\\x1b[2J.svg)"), std::string::npos) << err;
    // The only escape sequence left is the progress line's own "erase line".
    for (size_t at = err.find("\x1b[K"); at != std::string::npos; at = err.find("\x1b[K")) err.erase(at, 3);
    EXPECT_EQ(err.find_first_of("\x1b\x07"), std::string::npos) << err;
}

TEST(ShownText, UrlSourcesAreShownWithoutSecrets) {
    struct Case {
        std::string url, shown;
    } cases[] = {
        {"mysql://map:SECRET@127.0.0.1/db", "mysql://map@127.0.0.1/db"},
        {"mysql://map:SE@CR/ET?x@127.0.0.1:3306/db", "mysql://map@127.0.0.1:3306/db"},
        {"mariadb://u:p%40SECRET@[::1]:3306/db?password=SECRET", "mariadb://u@[::1]:3306/db"},
        {"redis://:SECRET@cache:6379/0", "redis://cache:6379/0"},
        {"mongodb+srv://h.example/db?authSource=x&password=SECRET#SECRET", "mongodb+srv://h.example/db"},
        {"sqlserver://h/db;password=SECRET", "sqlserver://h/db"},
        {"odbc://h/db?pwd=SECRET@other", "odbc://h@other"},
        {"x://SECRET@h", "x://SECRET@h"},  // a lone user name is no secret
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_FALSE(url_scheme(c.url).empty());
        EXPECT_EQ(display_url(c.url), c.shown);
    }
    EXPECT_EQ(url_scheme("shop.db"), "");
    EXPECT_EQ(url_scheme("./mysql://x"), "");

    TempDir dir;
    make_sqlite(dir.file("x.db"), "CREATE TABLE t (id INTEGER PRIMARY KEY);");
    struct Run {
        std::vector<std::string> args;
        std::string message;
    } runs[] = {
        {{"map", "oracle://map:SECRET@127.0.0.1/db"}, "unsupported source scheme 'oracle' in oracle://map@127.0.0.1/db"},
        {{"map", "oracle://map:SECRET@127.0.0.1/db?ssl=1"}, "unsupported source scheme 'oracle'"},
        {{"map", "sqlite://u:SECRET@h/x.db"}, "unsupported source scheme 'sqlite' in sqlite://u@h/x.db"},
        {{"map", dir.file("x.db"), "--attach", "mysql://u:SECRET@h/db"}, "'--attach' reads SQLite files only, not "
                                                                          "mysql://u@h/db"},
        {{"map", dir.file("x.db"), "--attach", "s=mysql://u:SECRET@h/db"}, "not mysql://u@h/db"},
        {{"map", dir.file("x.db"), "--attach", "mysql://u:SECRET@h/db?a=b"}, "not mysql://u@h/db"},
    };
    for (const auto &r : runs) {
        SCOPED_TRACE(r.args.back());
        Outcome run = run_nolva(r.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("SECRET"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST(ShownText, WritesIntoAFullStandardOutputFail) {
    TempDir dir;
    make_sqlite(dir.file("x.db"), "CREATE TABLE t (id INTEGER PRIMARY KEY);");
    for (const auto &args : std::vector<std::vector<std::string>>{
             {"--help"}, {"--version"}, {"help", "map"}, {"map", "--help"}, {"view", "--help"},
             {"sigil", "check", "--help"}, {"map", dir.file("x.db")}, {"map", dir.file("x.db"), "--html"}}) {
        SCOPED_TRACE(args[0] + " " + (args.size() > 1 ? args[1] : ""));
        SpawnSetup setup;
        setup.stdout_path = "/dev/full";
        Outcome run = run_nolva_with(args, setup);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("cannot write to standard output: No space left on device"), std::string::npos)
            << run.err;
    }
}

}  // namespace
