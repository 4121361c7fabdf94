// `nolva map` on SQLite files, end to end: what the map shows, the options,
// the output paths and the failures.
#include <gtest/gtest.h>

#include <viewer/viewer.h>

#include "cli_support.h"

using namespace clitest;

namespace {

const char *fixture_sql = R"sql(
CREATE TABLE authors (id INTEGER PRIMARY KEY, name TEXT NOT NULL, born INTEGER);
CREATE TABLE books (
    id INTEGER PRIMARY KEY,
    author_id INTEGER NOT NULL REFERENCES authors(id) ON DELETE CASCADE,
    title TEXT NOT NULL,
    series_id INTEGER);
CREATE TABLE series (id INTEGER PRIMARY KEY, name TEXT);
CREATE INDEX books_author ON books(author_id);
CREATE VIEW prolific AS SELECT author_id, count(*) AS n FROM books GROUP BY author_id;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)
    INSERT INTO authors SELECT i, 'A' || i, 1900 + i FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)
    INSERT INTO books SELECT i, 1 + i % 40, 'T' || i, NULL FROM n;
ANALYZE;
)sql";

class SqliteMap : public ::testing::Test {
protected:
    void SetUp() override {
        make_sqlite(dir.file("library.db"), fixture_sql);
        make_sqlite(dir.file("loans.db"),
                    "CREATE TABLE loans (id INTEGER PRIMARY KEY, book_id INTEGER NOT NULL, due TEXT);");
    }
    // Runs `nolva map library.db` with `extra` and reads the map back.
    MapView map(const std::vector<std::string> &extra = {}) {
        std::vector<std::string> args = {"map", dir.file("library.db"), "-o", dir.file("map.svg")};
        args.insert(args.end(), extra.begin(), extra.end());
        Outcome run = run_nolva(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");  // no progress line: standard error is not a terminal
        EXPECT_EQ(run.out, "");
        svg = read_file(dir.file("map.svg"));
        return MapView::parse(svg);
    }
    TempDir dir;
    std::string svg;
};

TEST_F(SqliteMap, TablesViewsKeysAndStatistics) {
    MapView m = map({"--attach", "lending=" + dir.file("loans.db")});
    EXPECT_EQ(m.core_label, "library");
    ASSERT_EQ(m.nodes.size(), 5u);
    Attrs &books = m.nodes["main.books"];
    EXPECT_EQ(books["data-table-type"], "table");
    EXPECT_EQ(books["data-row-estimate"], "400");
    EXPECT_EQ(books["data-column-count"], "4");
    EXPECT_EQ(books["data-fk-count"], "1");
    EXPECT_EQ(books["data-index-count"], "1");
    EXPECT_GT(std::stoll(books["data-size-bytes"]), 0);
    auto columns = columns_of(books);
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_EQ(columns[0].name + "::" + columns[0].type + "::" + columns[0].flags, "id::INTEGER::PK|NOT NULL");
    EXPECT_EQ(columns[1].flags, "FK|NOT NULL|distinct=40");
    EXPECT_EQ(columns[3].flags, "NULL");
    EXPECT_EQ(m.nodes["main.prolific"]["data-table-type"], "view");
    EXPECT_EQ(m.nodes["main.prolific"]["data-row-estimate"], "-1");
    EXPECT_EQ(m.nodes["main.series"]["data-row-estimate"], "-1");
    EXPECT_EQ(m.nodes["lending.loans"]["data-schema"], "lending");
    EXPECT_EQ(m.schemas.size(), 2u);

    ASSERT_EQ(m.edges.size(), 1u);
    const Attrs *fk = m.edge("main.books", "main.authors");
    ASSERT_NE(fk, nullptr);
    EXPECT_EQ(fk->at("data-fk-columns"), "author_id->id");
    EXPECT_EQ(fk->at("data-on-delete"), "CASCADE");
    EXPECT_EQ(fk->at("data-fk-type"), "declared");
    EXPECT_EQ(fk->at("data-relationship-kind"), "direct");
}

TEST_F(SqliteMap, InferredRelationshipsAreDrawnAsSuch) {
    MapView m = map({"--attach", dir.file("loans.db"), "--infer-fks"});
    EXPECT_EQ(m.nodes.count("loans.loans"), 1u);  // schema named after the file
    EXPECT_EQ(m.edges.size(), 3u);
    for (auto [from, to] : {std::pair{"main.books", "main.series"}, std::pair{"loans.loans", "main.books"}}) {
        const Attrs *edge = m.edge(from, to);
        ASSERT_NE(edge, nullptr) << from;
        EXPECT_EQ(edge->at("data-fk-type"), "inferred");
        EXPECT_EQ(edge->at("data-relationship-kind"), "indirect");
        EXPECT_EQ(edge->count("data-on-delete"), 0u);
    }
}

TEST_F(SqliteMap, Switches) {
    map({"--no-titles"});
    EXPECT_EQ(svg.find("<title>"), std::string::npos);
    map({"--no-columns"});
    EXPECT_EQ(svg.find("class=\"system-column-wrap\""), std::string::npos);
    map({"--no-schema-rings"});
    EXPECT_EQ(svg.find("id=\"schema_rings\""), std::string::npos);
    MapView bare = map({"--no-data-attributes"});
    EXPECT_EQ(svg.find("data-row-estimate"), std::string::npos);
    EXPECT_EQ(svg.find("data-fk-from"), std::string::npos);
    MapView labelled = map({"--core-label", "Books & <Co>", "--core-sublabel", ""});
    EXPECT_EQ(labelled.core_label, "Books & <Co>");
    EXPECT_EQ(labelled.core_sublabel, "");
    map({"--no-schema-rings", "--width", "900", "--height", "700"});
    EXPECT_NE(svg.find("width=\"900\" height=\"700\""), std::string::npos);
    MapView counted = map({"--count-rows", "--no-sizes"});
    EXPECT_EQ(counted.nodes["main.series"]["data-row-estimate"], "0");
    EXPECT_EQ(counted.nodes["main.books"]["data-size-bytes"], "-1");
    MapView only = map({"--schema", "lend*", "--attach", "lending=" + dir.file("loans.db")});
    EXPECT_EQ(only.nodes.size(), 1u);
}

TEST_F(SqliteMap, ForceLayoutKeepsTheCanvas) {
    // Above five tables the force layout runs and keeps a canvas asked for
    // that holds the map and its schema ring (the ring layout alone would
    // enlarge it); a canvas too small for them grows.
    std::string sql;
    for (int i = 0; i < 8; ++i) sql += "CREATE TABLE t" + std::to_string(i) + " (id INTEGER PRIMARY KEY);";
    make_sqlite(dir.file("wide.db"), sql);
    for (const char *layout : {"ring", "force"}) {
        Outcome run = run_nolva({"map", dir.file("wide.db"), "--layout", layout, "--width", "800", "--height", "700"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.find("width=\"800\" height=\"700\"") != std::string::npos, std::string(layout) == "force");
        EXPECT_EQ(MapView::parse(run.out).nodes.size(), 8u);
    }
    Outcome small = run_nolva({"map", dir.file("wide.db"), "--layout", "force", "--width", "64", "--height", "64"});
    EXPECT_EQ(small.status, 0) << small.err;
    EXPECT_EQ(small.out.find("width=\"64\""), std::string::npos);
    EXPECT_EQ(small.out.find("height=\"64\""), std::string::npos);
    EXPECT_EQ(run_nolva({"map", dir.file("wide.db"), "--layout", "force", "--iterations", "10"}).status, 0);
}

TEST_F(SqliteMap, StandardOutputHtmlAndView) {
    Outcome to_stdout = run_nolva({"map", dir.file("library.db")});
    EXPECT_EQ(to_stdout.status, 0);
    EXPECT_EQ(to_stdout.out.rfind("<svg", 0), 0u);
    EXPECT_EQ(MapView::parse(to_stdout.out).nodes.size(), 4u);

    Outcome html = run_nolva({"map", dir.file("library.db"), "--html", "--title", "My <library>", "-o",
                              dir.file("map.html")});
    EXPECT_EQ(html.status, 0) << html.err;
    std::string page = read_file(dir.file("map.html"));
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    std::optional<std::string> carried = nolva::viewer::extract_map(page);
    ASSERT_TRUE(carried.has_value());
    EXPECT_EQ(MapView::parse(*carried).nodes.size(), 4u);
    EXPECT_NE(page.find("My &lt;library&gt;"), std::string::npos);

    write_file(dir.file("old.svg"), to_stdout.out);
    Outcome view = run_nolva({"view", dir.file("old.svg"), "-o", dir.file("view.html")});
    EXPECT_EQ(view.status, 0) << view.err;
    std::string viewed = read_file(dir.file("view.html"));
    EXPECT_EQ(nolva::viewer::extract_map(viewed), to_stdout.out);  // byte for byte
    EXPECT_NE(viewed.find("<title>old</title>"), std::string::npos);

    write_file(dir.file("not-a-map.txt"), "hello");
    Outcome bad = run_nolva({"view", dir.file("not-a-map.txt")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("not an SVG map"), std::string::npos);
}

TEST_F(SqliteMap, ProgressLineOnlyOnATerminal) {
    Outcome shown = run_nolva_on_terminal({"map", dir.file("library.db"), "-o", dir.file("map.svg")});
    EXPECT_EQ(shown.status, 0);
    for (const char *step : {"nolva: reading catalog", "nolva: layout", "nolva: writing"}) {
        EXPECT_NE(shown.err.find(step), std::string::npos) << shown.err;
    }
    EXPECT_EQ(shown.err.substr(shown.err.size() - 4), "\r\033[K");  // the line is cleared at the end
    Outcome quiet = run_nolva_on_terminal({"map", dir.file("library.db"), "-o", dir.file("map.svg"), "-q"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
}

TEST_F(SqliteMap, VerboseReportsTheSteps) {
    Outcome run = run_nolva({"map", dir.file("library.db"), "-o", dir.file("map.svg"), "-v"});
    EXPECT_EQ(run.status, 0);
    for (const char *step : {"reading catalog", "layout", "writing", "total", "4 relations, 1 relationships"}) {
        EXPECT_NE(run.err.find(step), std::string::npos) << run.err;
    }
}

TEST(SqliteMapErrors, FailuresLeaveNoOutputBehind) {
    TempDir dir;
    write_file(dir.file("notes.txt"), std::string(4096, 'n'));
    make_sqlite(dir.file("ok.db"), "CREATE TABLE t (x);");
    write_file(dir.file("map.svg"), "the previous map");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"map", dir.file("missing.db"), "-o", dir.file("map.svg")}, dir.file("missing.db") + ": no such file\n"},
        {{"map", dir.file("notes.txt"), "-o", dir.file("map.svg")}, dir.file("notes.txt") + ": not a SQLite database"},
        {{"map", dir.path(), "-o", dir.file("map.svg")}, dir.path() + ": is a directory"},
        {{"map", dir.file("ok.db"), "--attach", "x=" + dir.file("nope.db"), "-o", dir.file("map.svg")},
         dir.file("nope.db") + ": no such file"},
        {{"map", dir.file("ok.db"), "-o", dir.file("no/such/folder/map.svg")}, "cannot write in "},
        {{"map", dir.file("ok.db"), "-o", dir.path()}, dir.path() + ": is a directory"},
        {{"map", "shop", "-o", dir.file("map.svg")}, "shop: no such file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[1]);
        Outcome run = run_nolva(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("nolva: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        // The earlier file is untouched and no temporary file is left.
        EXPECT_EQ(read_file(dir.file("map.svg")), "the previous map");
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"map.svg", "notes.txt", "ok.db"}));
    }
}

TEST(SqliteMapErrors, ReplacesAnEarlierMapWhole) {
    TempDir dir;
    make_sqlite(dir.file("ok.db"), "CREATE TABLE t (x);");
    write_file(dir.file("map.svg"), std::string(1 << 20, 'x'));  // longer than the new map
    Outcome run = run_nolva({"map", dir.file("ok.db"), "-o", dir.file("map.svg")});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string svg = read_file(dir.file("map.svg"));
    EXPECT_EQ(svg.rfind("<svg", 0), 0u);
    EXPECT_EQ(svg.find("xxxx"), std::string::npos);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"map.svg", "ok.db"}));
}

TEST(ExampleDatabase, TheReadmeMapDrawsEveryPart) {
    std::string dir = NOLVA_EXAMPLES_DIR;
    TempDir out;
    Outcome run = run_nolva({"map", dir + "/shop.db", "--attach", dir + "/billing.db", "--attach",
                             dir + "/inventory.db", "--attach", dir + "/analytics.db", "-o", out.file("map.svg")});
    ASSERT_EQ(run.status, 0) << run.err;
    MapView m = MapView::parse(read_file(out.file("map.svg")));
    EXPECT_EQ(m.core_label, "shop");
    EXPECT_EQ(m.schemas.size(), 4u);
    std::map<std::string, int> kinds;
    std::map<std::string, int> actions;
    for (auto &[id, node] : m.nodes) kinds[node["data-table-type"]]++;
    for (auto &edge : m.edges) actions[edge["data-on-delete"]]++;
    EXPECT_EQ(kinds["table"], 38);
    EXPECT_EQ(kinds["view"], 6);
    EXPECT_EQ(kinds["foreign_table"], 1);
    for (const char *action : {"CASCADE", "SET NULL", "SET DEFAULT", "RESTRICT", "NO ACTION"}) {
        EXPECT_GT(actions[action], 0) << action;
    }
    EXPECT_GT(std::stoll(m.nodes["main.order_items"]["data-row-estimate"]), 10000);  // from ANALYZE
}

}  // namespace
