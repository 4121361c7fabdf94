// Lookups by id and by schema name on graphs large enough to be served by
// the context's hash tables: every answer must be the one a scan gives (the
// lowest index, duplicates allowed, endpoints fixed at the moment of the
// add), whatever the ids look like, whether or not the tables could be
// allocated, and after the context is disposed and reused.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/failalloc.h"
#include "svg_test_util.h"

namespace {

using svgtest::Ctx;

// One step of building a graph: a node (id, schema) or an edge (from, to).
struct Step {
    bool is_edge;
    std::string a, b;
};

// Ids chosen to trouble a hash table: the empty id, prefixes of one another,
// ids that differ only in their last byte or only past the first 8 bytes,
// bytes above 0x7f, and ids that come back many times at spread positions.
// Schemas come back in turn, more of them than a scan would be kept for.
std::vector<Step> hostile_graph() {
    const std::vector<std::string> ids = {
        "",        "a",         "ab",        "abc",       "abcdefgh",  "abcdefgi",
        "abcdefghX", "abcdefghY", "public.t", "public.t ", "caf\xc3\xa9", "caf\xc3\xa8",
        "dup",     "x\x7f",     "long_table_name_with_many_bytes_0001",
        "long_table_name_with_many_bytes_0002"};
    std::vector<Step> steps;
    // Edges before any node: never resolved at add time, found by the writer.
    steps.push_back({true, "dup", "abc"});
    steps.push_back({true, "missing", ""});
    for (int round = 0; round < 4; ++round) {
        for (size_t i = 0; i < ids.size(); ++i) {
            // Every id once per round, so later rounds only add duplicates;
            // "dup" also comes twice in each round.
            const std::string schema = "s" + std::to_string((i * 7 + round) % 23);
            steps.push_back({false, ids[i], schema});
            if (ids[i] == "dup") steps.push_back({false, "dup", "s" + std::to_string(round)});
            if (round == 0 && i % 5 == 4) {
                // Edges in between: only what is already present resolves.
                steps.push_back({true, ids[i], ids[(i + 3) % ids.size()]});
                steps.push_back({true, ids[(i + 1) % ids.size()], ids[i - 4]});
            }
        }
        for (int n = 0; n < 20; ++n) {
            steps.push_back({false, "r" + std::to_string(round) + "_" + std::to_string(n),
                             "s" + std::to_string((n * 3 + round) % 29)});
        }
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        steps.push_back({true, ids[i], ids[(i * 5 + 1) % ids.size()]});
        steps.push_back({true, "r3_" + std::to_string(i), "r0_" + std::to_string(19 - i)});
    }
    steps.push_back({true, "dup", "dup"});
    steps.push_back({true, "nowhere", "dup"});
    return steps;
}

// Lowest index among the first `count` nodes whose stored id equals `id`.
int32_t scan_nodes(const nolva_render_ctx *ctx, uint32_t count, const std::string &id) {
    for (uint32_t i = 0; i < count; ++i) {
        if (ctx->nodes[i].id != nullptr && id == ctx->nodes[i].id) return static_cast<int32_t>(i);
    }
    return -1;
}

// Runs the steps; after each edge checks its indices against a scan of the
// nodes present at that moment.
void build_and_check(nolva_render_ctx *ctx, const std::vector<Step> &steps) {
    for (const Step &s : steps) {
        if (s.is_edge) {
            nolva_render_edge e = svgtest::fk(s.a.c_str(), s.b.c_str());
            const uint32_t present = ctx->node_count;
            if (nolva_render_add_edge(ctx, &e) != 1) continue;
            const nolva_render_edge &stored = ctx->edges[ctx->edge_count - 1];
            ASSERT_EQ(stored.from_index, scan_nodes(ctx, present, s.a)) << s.a;
            ASSERT_EQ(stored.to_index, scan_nodes(ctx, present, s.b)) << s.b;
        } else {
            nolva_render_node n = svgtest::table(s.a.c_str(), s.b.c_str());
            nolva_render_add_node(ctx, &n);
        }
    }
}

// The graph invariants of schema registration: names distinct, every member
// names its schema, and each registered node sits in exactly that schema.
void check_schemas(const nolva_render_ctx *ctx) {
    std::vector<int> seen(ctx->node_count, 0);
    for (uint32_t s = 0; s < ctx->schema_count; ++s) {
        for (uint32_t t = 0; t < s; ++t) {
            ASSERT_STRNE(ctx->schemas[s].name, ctx->schemas[t].name);
        }
        uint32_t previous = 0;
        for (uint32_t m = 0; m < ctx->schemas[s].member_count; ++m) {
            const uint32_t node = ctx->schemas[s].member_indices[m];
            ASSERT_LT(node, ctx->node_count);
            if (m > 0) {
                ASSERT_GT(node, previous);  // in order of addition
            }
            previous = node;
            ++seen[node];
            ASSERT_EQ(ctx->nodes[node].schema_index, static_cast<int32_t>(s));
            ASSERT_STREQ(ctx->nodes[node].schema, ctx->schemas[s].name);
        }
    }
    for (uint32_t i = 0; i < ctx->node_count; ++i) ASSERT_LE(seen[i], 1);
}

// What the fk_edges group must hold: one line per edge whose ends the writer
// finds (stored index, else the lowest node with that id) and differ.
std::string expected_lines(const nolva_render_ctx *ctx) {
    std::string lines;
    char buf[160];
    for (uint32_t i = 0; i < ctx->edge_count; ++i) {
        const nolva_render_edge &e = ctx->edges[i];
        int32_t from = e.from_index >= 0 ? e.from_index : scan_nodes(ctx, ctx->node_count, e.from_id);
        int32_t to = e.to_index >= 0 ? e.to_index : scan_nodes(ctx, ctx->node_count, e.to_id);
        if (from < 0 || to < 0 || from == to) continue;
        std::snprintf(buf, sizeof buf, "x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"\n",
                      ctx->nodes[from].x, ctx->nodes[from].y, ctx->nodes[to].x, ctx->nodes[to].y);
        lines += buf;
    }
    return lines;
}

std::string written_lines(const std::string &svg) {
    const std::string edges = svgtest::section(svg, "  <g id=\"fk_edges\">", "  </g>");
    std::string lines;
    for (size_t at = edges.find(" x1=\""); at != std::string::npos; at = edges.find(" x1=\"", at + 1)) {
        lines += edges.substr(at + 1, edges.find("/>", at) - at - 1) + "\n";
    }
    return lines;
}

TEST(IdLookup, HostileIdsResolveAsAScanWould) {
    const std::vector<Step> steps = hostile_graph();
    Ctx c;
    build_and_check(c.get(), steps);
    ASSERT_FALSE(c->has_error) << c->error_message;
    ASSERT_GT(c->node_count, 100u);
    ASSERT_GT(c->schema_count, 20u);
    check_schemas(c.get());
    // Schemas are numbered in order of first appearance among the nodes.
    std::vector<std::string> order;
    for (const Step &s : steps) {
        if (!s.is_edge && std::find(order.begin(), order.end(), s.b) == order.end()) {
            order.push_back(s.b);
        }
    }
    ASSERT_EQ(order.size(), c->schema_count);
    for (uint32_t s = 0; s < c->schema_count; ++s) EXPECT_EQ(order[s], c->schemas[s].name);

    // The writer looks the unresolved ends up again, among all the nodes.
    nolva_render_compute_layout(c.get());
    const std::string lines = written_lines(svgtest::render_stream(c.get()));
    EXPECT_EQ(lines, expected_lines(c.get()));
    EXPECT_NE(lines.find('\n'), std::string::npos);

    // Disposed storage is all zero and serves the same graph again.
    nolva_render_dispose(c.get());
    nolva_render_ctx zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(std::memcmp(c.get(), &zero, sizeof zero), 0);
    nolva_render_init(c.get(), nullptr);
    build_and_check(c.get(), steps);
    check_schemas(c.get());
}

TEST(IdLookup, ManyCopiesOfOneIdKeepTheFirst) {
    Ctx c;
    for (int i = 0; i < 3000; ++i) {
        const std::string id = i % 2 ? "same" : "t" + std::to_string(i);
        nolva_render_node n = svgtest::table(id.c_str(), i % 2 ? "s" : "same");
        ASSERT_EQ(nolva_render_add_node(c.get(), &n), i);
    }
    nolva_render_edge e = svgtest::fk("same", "t2998");
    ASSERT_EQ(nolva_render_add_edge(c.get(), &e), 1);
    EXPECT_EQ(c->edges[0].from_index, 1);
    EXPECT_EQ(c->edges[0].to_index, 2998);
    ASSERT_EQ(c->schema_count, 2u);
    EXPECT_EQ(c->schemas[0].member_count, 1500u);
    EXPECT_EQ(c->schemas[1].member_count, 1500u);
}

// Every allocation of the build fails in turn. The graph's own allocations
// end as their failures are documented; a failing allocation of the lookup
// tables is no failure at all. Either way every resolved end and every
// schema membership must be what a scan of the stored graph gives.
TEST(IdLookup, AnswersHoldWhenAnyAllocationFails) {
    std::vector<Step> steps = hostile_graph();
    unsigned long index_only = 0;
    const unsigned long runs = failalloc::for_each_failure([&](unsigned long k) {
        nolva_render_ctx ctx;
        nolva_render_init(&ctx, nullptr);
        build_and_check(&ctx, steps);
        const bool hit = failalloc::disarm();
        SCOPED_TRACE("failing allocation " + std::to_string(k));
        check_schemas(&ctx);
        bool all_stored = true;
        for (uint32_t i = 0; i < ctx.node_count; ++i) {
            const nolva_render_node &n = ctx.nodes[i];
            all_stored = all_stored && n.id && n.name && n.schema;
        }
        for (uint32_t i = 0; i < ctx.edge_count; ++i) {
            all_stored = all_stored && ctx.edges[i].from_id && ctx.edges[i].to_id;
        }
        if (hit && !ctx.has_error && all_stored) {
            // Only a table failed: the graph is complete and the map whole.
            ++index_only;
            EXPECT_EQ(ctx.node_count + ctx.edge_count, steps.size());
            nolva_render_compute_layout(&ctx);
            EXPECT_EQ(written_lines(svgtest::render_stream(&ctx)), expected_lines(&ctx));
        }
        nolva_render_dispose(&ctx);
        return hit;
    });
    EXPECT_GT(runs, steps.size());
    EXPECT_GT(index_only, 0u);
}

}  // namespace
