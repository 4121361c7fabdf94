// `nolva map` on the corpus of application-shaped schemas, measured on the
// drawn geometry: every declared key is on the map, nothing lies off the
// canvas, no table is stacked on another, no name is cut by the canvas edge,
// and the ring order and the force layout meet their readability targets.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "cli_support.h"
#include "map_measures.h"
#include "svg_geometry.h"

using namespace clitest;
using nolva::measure::Measures;
using nolva::measure::SvgMap;

namespace {

std::string corpus(const std::string &name) { return std::string(NOLVA_CORPUS_DIR) + "/" + name + ".db"; }

// The declared keys of a SQLite database and its attached parts, as
// "schema.table" pairs.
std::multiset<std::pair<std::string, std::string>> declared_keys(const std::vector<std::pair<std::string, std::string>> &dbs) {
    std::multiset<std::pair<std::string, std::string>> keys;
    for (const auto &[schema, path] : dbs) {
        sqlite3 *db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db,
                                     "SELECT DISTINCT m.name, f.id, f.\"table\" FROM sqlite_master m, "
                                     "pragma_foreign_key_list(m.name) f WHERE m.type = 'table'",
                                     -1, &st, nullptr),
                  SQLITE_OK);
        while (sqlite3_step(st) == SQLITE_ROW) {
            keys.emplace(schema + "." + reinterpret_cast<const char *>(sqlite3_column_text(st, 0)),
                         schema + "." + reinterpret_cast<const char *>(sqlite3_column_text(st, 2)));
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    return keys;
}

struct Drawn {
    SvgMap map;
    Measures measures;
};

Drawn draw(TempDir &dir, const std::vector<std::string> &args) {
    std::vector<std::string> all = {"map", "-q", "-o", dir.file("map.svg")};
    all.insert(all.end(), args.begin(), args.end());
    Outcome run = run_nolva(all);
    EXPECT_EQ(run.status, 0) << run.err;
    Drawn d;
    std::string error;
    EXPECT_TRUE(nolva::measure::read_svg_map(read_file(dir.file("map.svg")), d.map, error)) << error;
    d.measures = nolva::measure::measure(d.map.geometry);
    return d;
}

struct Case {
    const char *what;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> dbs;  // schema, file
};

std::vector<Case> cases() {
    const std::vector<std::pair<std::string, std::string>> several = {
        {"main", corpus("monitoring")}, {"wiki", corpus("wiki")}, {"webmail", corpus("webmail")}};
    std::vector<Case> out;
    for (const char *layout : {"auto", "ring", "force"}) {
        for (const char *name : {"monitoring", "wiki", "webmail"}) {
            out.push_back({name, {corpus(name), "--layout", layout}, {{"main", corpus(name)}}});
        }
        for (bool rings : {true, false}) {
            std::vector<std::string> args = {corpus("monitoring"), "--attach", "wiki=" + corpus("wiki"),
                                             "--attach", "webmail=" + corpus("webmail"), "--layout", layout};
            if (!rings) args.push_back("--no-schema-rings");
            out.push_back({"three schemas", args, several});
        }
        out.push_back({"wiki without schema rings", {corpus("wiki"), "--layout", layout, "--no-schema-rings"},
                       {{"main", corpus("wiki")}}});
    }
    return out;
}

class Corpus : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(Corpus, EveryKeyDrawnAndNothingStackedCutOrOffTheCanvas) {
    for (const Case &c : cases()) {
        std::string trace = c.what;
        for (const auto &a : c.args) trace += " " + a.substr(a.rfind('/') == std::string::npos ? 0 : a.rfind('/') + 1);
        SCOPED_TRACE(trace);
        const Drawn d = draw(dir, c.args);
        std::multiset<std::pair<std::string, std::string>> drawn(d.map.key_ends.begin(), d.map.key_ends.end());
        EXPECT_EQ(drawn, declared_keys(c.dbs));
        EXPECT_EQ(d.measures.off_canvas, 0u);
        EXPECT_EQ(d.measures.stacked, 0u);
        EXPECT_EQ(d.measures.names_cut, 0u);
    }
}

TEST_F(Corpus, RingOrderLeavesAtMostAThirdOfTheCatalogOrdersCrossings) {
    const Drawn catalog = draw(dir, {corpus("monitoring"), "--layout", "ring", "--table-order", "catalog"});
    const Drawn keys = draw(dir, {corpus("monitoring"), "--layout", "ring"});
    EXPECT_GT(catalog.measures.crossings, 300u);  // the corpus is tangled in catalog order
    EXPECT_LE(3 * keys.measures.crossings, catalog.measures.crossings);
}

TEST_F(Corpus, ForceLayoutKeepsNamesApartAndFillsKeylessSchemasEvenly) {
    for (const char *name : {"monitoring", "wiki", "webmail"}) {
        SCOPED_TRACE(name);
        const Drawn d = draw(dir, {corpus(name), "--layout", "force"});
        EXPECT_LE(20 * d.measures.names_overlapping, d.measures.tables);
    }
    // The wiki declares no key. Spread evenly over a disc, about half the
    // tables lie within 0.7 of its radius of the centre; pressed against a
    // frame, hardly any.
    const Drawn wiki = draw(dir, {corpus("wiki"), "--layout", "force"});
    double cx = 0, cy = 0, far = 0;
    for (const auto &t : wiki.map.geometry.tables) {
        cx += t.x / static_cast<double>(wiki.map.geometry.tables.size());
        cy += t.y / static_cast<double>(wiki.map.geometry.tables.size());
    }
    for (const auto &t : wiki.map.geometry.tables) far = std::max(far, std::hypot(t.x - cx, t.y - cy));
    size_t inner = 0;
    for (const auto &t : wiki.map.geometry.tables) inner += std::hypot(t.x - cx, t.y - cy) < 0.7 * far;
    EXPECT_GE(inner * 100, wiki.map.geometry.tables.size() * 35);
}

// Graphviz's neato on the same graph, with straight keys, counted by the
// same counter: the force map crosses no more keys.
TEST_F(Corpus, ForceLayoutCrossesNoMoreKeysThanNeato) {
    if (std::system("command -v neato >/dev/null 2>&1") != 0) GTEST_SKIP() << "Graphviz is not installed";
    const Drawn force = draw(dir, {corpus("monitoring"), "--layout", "force"});
    write_file(dir.file("map.dot"), nolva::measure::to_dot(force.map));
    ASSERT_EQ(std::system(("neato -Tplain -o '" + dir.file("map.plain") + "' '" + dir.file("map.dot") + "'").c_str()), 0);
    nolva::measure::Geometry neato;
    std::string error;
    ASSERT_TRUE(nolva::measure::read_graphviz_plain(read_file(dir.file("map.plain")), force.map, neato, error)) << error;
    const uint64_t neato_crossings = nolva::measure::count_crossings(neato.keys);
    EXPECT_GT(neato_crossings, 0u);
    EXPECT_LE(force.measures.crossings, neato_crossings);
}

}  // namespace

namespace {

// The layout that `nolva map` reports having used ("..., force layout -> ...").
std::string layout_used(const Outcome &run) {
    for (const char *name : {"force", "ring"}) {
        if (run.err.find(std::string(", ") + name + " layout -> ") != std::string::npos) return name;
    }
    return "none: " + run.err;
}

TEST_F(Corpus, AutomaticLayoutPicksWhatReadsBetterAndIsRepeatable) {
    std::string many;  // more tables than the automatic choice lays out by force
    for (int i = 0; i < 1001; ++i) {
        many += "CREATE TABLE t" + std::to_string(i) + " (id INTEGER PRIMARY KEY" +
                (i > 0 ? ", up INTEGER REFERENCES t" + std::to_string(i / 2) + "(id)" : std::string()) + ");";
    }
    make_sqlite(dir.file("many.db"), many);
    make_sqlite(dir.file("few.db"), "CREATE TABLE a (id INTEGER PRIMARY KEY); CREATE TABLE b (a_id REFERENCES a(id));");
    struct Pick {
        std::string db;
        const char *layout;
    } picks[] = {
        {corpus("monitoring"), "force"},  // the rings cross twice as many keys
        {corpus("wiki"), "force"},        // rings on top of rings of names
        {dir.file("few.db"), "ring"},     // too small for the force layout
        {dir.file("many.db"), "ring"},    // too large to try it
    };
    for (const Pick &p : picks) {
        SCOPED_TRACE(p.db);
        Outcome run = run_nolva({"map", p.db, "-v", "-o", dir.file("auto.svg")});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(layout_used(run), p.layout);
    }
    // The same catalog gives the same map, byte for byte.
    ASSERT_EQ(run_nolva({"map", corpus("monitoring"), "-q", "-o", dir.file("a.svg")}).status, 0);
    ASSERT_EQ(run_nolva({"map", corpus("monitoring"), "-q", "-o", dir.file("b.svg")}).status, 0);
    EXPECT_TRUE(read_file(dir.file("a.svg")) == read_file(dir.file("b.svg")));
}

}  // namespace
