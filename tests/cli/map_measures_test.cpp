// The readability measures and the ring order, on small fixtures and
// against brute-force counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <cstdint>
#include <string>
#include <vector>

#include <nolva_render.h>

#include "map_measures.h"
#include "ring_order.h"
#include "svg_geometry.h"

using nolva::measure::Geometry;
using nolva::measure::Key;
using nolva::measure::Table;

namespace {

// A small deterministic generator (no dependence on the library's engines).
struct Lcg {
    uint64_t s;
    uint32_t next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(s >> 33);
    }
};

uint64_t brute_crossings(const std::vector<Key> &keys) {
    auto cross = [](double ax, double ay, double bx, double by, double cx, double cy) {
        return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    };
    auto same = [](double ax, double ay, double bx, double by) { return ax == bx && ay == by; };
    uint64_t n = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        for (size_t j = i + 1; j < keys.size(); ++j) {
            const Key &a = keys[i], &b = keys[j];
            if (a.loop || b.loop) continue;
            if (same(a.x1, a.y1, b.x1, b.y1) || same(a.x1, a.y1, b.x2, b.y2) || same(a.x2, a.y2, b.x1, b.y1) ||
                same(a.x2, a.y2, b.x2, b.y2)) {
                continue;
            }
            const double d1 = cross(a.x1, a.y1, a.x2, a.y2, b.x1, b.y1), d2 = cross(a.x1, a.y1, a.x2, a.y2, b.x2, b.y2);
            const double d3 = cross(b.x1, b.y1, b.x2, b.y2, a.x1, a.y1), d4 = cross(b.x1, b.y1, b.x2, b.y2, a.x2, a.y2);
            if (d1 * d2 < 0 && d3 * d4 < 0) ++n;
        }
    }
    return n;
}

TEST(MapMeasures, CrossingsOfSmallFigures) {
    struct Case {
        const char *what;
        std::vector<Key> keys;
        uint64_t crossings;
    };
    const Case cases[] = {
        {"an X", {{0, 0, 10, 10}, {0, 10, 10, 0}}, 1},
        {"a shared end is no crossing", {{0, 0, 10, 10}, {0, 0, 10, 0}}, 0},
        {"a T touching is no crossing", {{0, 0, 10, 0}, {5, 0, 5, 10}}, 0},
        {"parallel", {{0, 0, 10, 0}, {0, 1, 10, 1}}, 0},
        {"a loop crosses nothing", {{0, 0, 10, 10}, {5, 5, 5, 5, true}, {0, 10, 10, 0}}, 1},
        {"three chords of a star through one point, two by two", {{0, 5, 10, 5}, {5, 0, 5, 10}, {0, 0, 10, 10}}, 3},
        {"a crossing on a grid line", {{0, 0, 2, 2}, {0, 2, 2, 0}, {0, 0, 0, 2}, {2, 0, 2, 2}}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(nolva::measure::count_crossings(c.keys), c.crossings);
    }
}

// The grid counts what a test of every pair counts: long and short keys,
// shared ends, keys on one line.
TEST(MapMeasures, CrossingsMatchEveryPairTested) {
    for (uint64_t seed : {1u, 2u, 3u}) {
        Lcg rng{seed};
        std::vector<std::pair<double, double>> points;
        for (int i = 0; i < 120; ++i) points.push_back({rng.next() % 1000 * 1.0, rng.next() % 1000 * 1.0});
        std::vector<Key> keys;
        for (int i = 0; i < 400; ++i) {
            auto a = points[rng.next() % points.size()], b = points[rng.next() % points.size()];
            if (i % 50 == 0) b = a;  // a loop now and then
            keys.push_back({a.first, a.second, b.first, b.second, a == b});
        }
        SCOPED_TRACE(seed);
        EXPECT_EQ(nolva::measure::count_crossings(keys), brute_crossings(keys));
    }
}

TEST(MapMeasures, StackedOffCanvasAndNames) {
    Geometry g;
    g.width = 200;
    g.height = 100;
    auto table = [](double x, double y, double r, size_t chars) {
        Table t;
        t.x = x;
        t.y = y;
        t.r = r;
        t.label_x = x;
        t.label_y = y + r + 14;
        t.label_chars = chars;
        return t;
    };
    g.tables = {
        table(50, 30, 10, 4),    // clear of everything
        table(120, 30, 10, 4),   // stacked with the next: its centre is inside
        table(125, 32, 8, 4),    //   and the names overlap
        table(195, 30, 8, 2),    // off the canvas on the right, name cut
        table(40, 70, 8, 30),    // a long name cut at the left edge
    };
    const auto m = nolva::measure::measure(g);
    EXPECT_EQ(m.tables, 5u);
    EXPECT_EQ(m.stacked, 2u);
    EXPECT_EQ(m.off_canvas, 1u);
    EXPECT_EQ(m.names_cut, 2u);
    EXPECT_EQ(m.names_overlapping, 2u);
}

TEST(MapMeasures, ReadsTheMapBackFromItsSvg) {
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="300" height="200" viewBox="0 0 300 200">
  <defs><style><![CDATA[
      .hash { fill: #111827; font: 20.00px monospace; letter-spacing: 1px; }
  ]]></style></defs>
  <g id="fk_edges">
    <g class="system-edge-wrap" data-fk-from="s.a" data-fk-to="s.b"><line class="call" x1="10" y1="10" x2="100" y2="100"/></g>
    <g class="system-edge-wrap" data-fk-from="s.a" data-fk-to="s.a"><path class="call" d="M1 1 C2 2 3 3 4 4"/></g>
  </g>
  <g id="table_nodes">
    <g class="system-node-wrap" data-table="a" data-schema="s"><circle class="node-main" cx="10" cy="10" r="8"/></g>
    <text class="hash" x="10.0" y="32.0" text-anchor="middle">a&amp;é</text>
    <g class="system-node-wrap" data-table="b" data-schema="s"><circle class="node-main" cx="100" cy="100" r="9"/></g>
    <text class="hash" x="100.0" y="123.0" text-anchor="middle">b</text>
  </g>
</svg>)";
    nolva::measure::SvgMap map;
    std::string error;
    ASSERT_TRUE(nolva::measure::read_svg_map(svg, map, error)) << error;
    EXPECT_EQ(map.geometry.width, 300);
    EXPECT_EQ(map.geometry.font_px, 20);
    EXPECT_EQ(map.geometry.letter_spacing, 1);
    ASSERT_EQ(map.geometry.tables.size(), 2u);
    EXPECT_EQ(map.geometry.tables[0].label_chars, 3u);  // characters, not bytes
    EXPECT_EQ(map.geometry.tables[1].r, 9);
    ASSERT_EQ(map.geometry.keys.size(), 2u);
    EXPECT_TRUE(map.geometry.keys[1].loop);
    EXPECT_EQ(map.key_ends[1], std::make_pair(std::string("s.a"), std::string("s.a")));
    EXPECT_EQ(map.table_ids[1], "s.b");
    // The graph for Graphviz leaves the loop out.
    EXPECT_NE(nolva::measure::to_dot(map).find("n0 -- n1;"), std::string::npos);
    EXPECT_EQ(nolva::measure::to_dot(map).find("n0 -- n0"), std::string::npos);

    EXPECT_FALSE(nolva::measure::read_svg_map("<svg><g", map, error));
    EXPECT_FALSE(nolva::measure::read_svg_map("<html/>", map, error));
}

// ---- the order of tables on a ring ----

using Chords = std::vector<std::pair<uint32_t, uint32_t>>;

uint64_t brute_chords(const std::vector<uint32_t> &order, const Chords &keys) {
    std::vector<uint32_t> pos(order.size());
    for (uint32_t i = 0; i < order.size(); ++i) pos[order[i]] = i;
    uint64_t n = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        for (size_t j = i + 1; j < keys.size(); ++j) {
            auto [a, b] = std::minmax(pos[keys[i].first], pos[keys[i].second]);
            auto [c, d] = std::minmax(pos[keys[j].first], pos[keys[j].second]);
            if ((a < c && c < b && b < d) || (c < a && a < d && d < b)) ++n;
        }
    }
    return n;
}

Chords random_graph(uint32_t n, uint32_t edges, uint64_t seed) {
    Lcg rng{seed};
    Chords keys;
    for (uint32_t i = 0; i < edges; ++i) keys.push_back({rng.next() % n, rng.next() % n});
    return keys;
}

TEST(RingOrder, ChordCrossingsMatchEveryPairTested) {
    Chords keys = random_graph(60, 150, 7);
    std::vector<uint32_t> order(60);
    for (uint32_t i = 0; i < 60; ++i) order[i] = (i * 37) % 60;
    EXPECT_EQ(nolva::cli::chord_crossings(order, keys), brute_chords(order, keys));
}

TEST(RingOrder, UntanglesTheKeys) {
    // A tree of keys, listed so that catalog order tangles it: no crossing
    // is left.
    Chords tree;
    for (uint32_t i = 1; i < 90; ++i) tree.push_back({(i * 53) % 90, ((i - 1) / 3 * 53) % 90});
    std::vector<uint32_t> catalog(90);
    for (uint32_t i = 0; i < 90; ++i) catalog[i] = i;
    ASSERT_GT(nolva::cli::chord_crossings(catalog, tree), 100u);
    const std::vector<uint32_t> order = nolva::cli::circular_order(90, tree);
    EXPECT_EQ(nolva::cli::chord_crossings(order, tree), 0u);

    // A sparse graph with cycles, loops and repeated keys: every seat once,
    // at most a third of the catalog order's crossings, the same each time.
    Chords graph = random_graph(150, 190, 11);
    graph.push_back({3, 3});
    graph.push_back(graph[0]);
    std::vector<uint32_t> seats(150);
    for (uint32_t i = 0; i < 150; ++i) seats[i] = i;
    const std::vector<uint32_t> untangled = nolva::cli::circular_order(150, graph);
    std::vector<uint32_t> sorted = untangled;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, seats);
    EXPECT_LE(3 * nolva::cli::chord_crossings(untangled, graph), nolva::cli::chord_crossings(seats, graph));
    EXPECT_EQ(nolva::cli::circular_order(150, graph), untangled);
    // With no work allowed the first order stands, still a full order.
    sorted = nolva::cli::circular_order(150, graph, 0);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, seats);
}

TEST(RingOrder, SchemasWithManyKeysBetweenThemSitSideBySide) {
    // Four schemas a, b, c, d; a and c share many keys, as do b and d.
    nolva::cli::Catalog catalog;
    for (const char *s : {"a", "b", "c", "d"}) {
        for (int i = 0; i < 3; ++i) {
            nolva::cli::Relation rel;
            rel.schema = s;
            rel.name = "t" + std::to_string(i);
            catalog.relations.push_back(rel);
        }
    }
    auto key = [&](size_t from, size_t to) {
        nolva::cli::ForeignKey fk;
        fk.from = from;
        fk.to = to;
        catalog.foreign_keys.push_back(fk);
    };
    for (int i = 0; i < 3; ++i) {
        key(0 + i, 6 + i);  // a -> c
        key(3 + i, 9 + i);  // b -> d
    }
    key(0, 3);  // one a -> b
    const std::vector<size_t> order = nolva::cli::ring_order(catalog);
    ASSERT_EQ(order.size(), 12u);
    std::string schemas;
    for (size_t i = 0; i < order.size(); i += 3) schemas += catalog.relations[order[i]].schema;
    // Around the ring a-c and b-d are neighbours: "cabd" or a rotation or
    // mirror of it, never a and c opposite each other.
    const std::string twice = schemas + schemas;
    EXPECT_TRUE(twice.find("ac") != std::string::npos || twice.find("ca") != std::string::npos) << schemas;
    EXPECT_TRUE(twice.find("bd") != std::string::npos || twice.find("db") != std::string::npos) << schemas;
}

// A key between two schemas: both its tables turn to face the other schema,
// so the key is as short as the two rings allow.
TEST(RingOrder, TablesWithKeysToAnotherSchemaFaceIt) {
    nolva::cli::Catalog catalog;
    for (const char *s : {"a", "b"}) {
        for (int i = 0; i < 7; ++i) {
            nolva::cli::Relation rel;
            rel.schema = s;
            rel.name = "t" + std::to_string(i);
            catalog.relations.push_back(rel);
        }
    }
    for (auto [from, to] : {std::pair<size_t, size_t>{1, 2}, {2, 3}, {3, 4}, {8, 9}, {3, 12}}) {
        nolva::cli::ForeignKey fk;
        fk.from = from;
        fk.to = to;
        catalog.foreign_keys.push_back(fk);
    }
    const std::vector<size_t> order = nolva::cli::ring_order(catalog);
    nolva_render_ctx ctx{};
    nolva_render_init(&ctx, nullptr);
    std::vector<std::string> ids;
    for (size_t i : order) ids.push_back(catalog.relations[i].schema + "." + catalog.relations[i].name);
    for (size_t k = 0; k < order.size(); ++k) {
        nolva_render_node node{};
        node.id = ids[k].data();
        node.schema = const_cast<char *>(catalog.relations[order[k]].schema.c_str());
        ASSERT_GE(nolva_render_add_node(&ctx, &node), 0);
    }
    nolva_render_compute_layout(&ctx);
    auto node = [&](const std::string &id) -> const nolva_render_node & {
        for (uint32_t i = 0; i < ctx.node_count; ++i) {
            if (id == ctx.nodes[i].id) return ctx.nodes[i];
        }
        throw std::runtime_error("no node " + id);
    };
    // Each end is the member of its schema nearest to the other schema's centre.
    for (auto [mine, other] : {std::pair<const char *, const char *>{"a.t3", "b"}, {"b.t5", "a"}}) {
        SCOPED_TRACE(mine);
        const nolva_render_node &n = node(mine);
        const nolva_render_schema &far = ctx.schemas[std::string(other) == ctx.schemas[0].name ? 0 : 1];
        const nolva_render_schema &own = ctx.schemas[n.schema_index];
        const double d = std::hypot(n.x - far.cx, n.y - far.cy);
        for (uint32_t j = 0; j < own.member_count; ++j) {
            const nolva_render_node &m = ctx.nodes[own.member_indices[j]];
            EXPECT_LE(d, std::hypot(m.x - far.cx, m.y - far.cy) + 1e-9) << m.id;
        }
    }
    nolva_render_dispose(&ctx);
}

}  // namespace
