// The SVG document, checked as exact text: frame, stylesheet, foundation,
// schema rings, foreign-key edges, table nodes and column orbits.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "svg_test_util.h"

namespace {

using svgtest::column;
using svgtest::Ctx;
using svgtest::render_stream;
using svgtest::section;
using svgtest::table;

// Exact output for an empty context with default options, described in order. It starts with a 512
// square frame and the stylesheet. The foundation follows, centred at 256 with four rings. Its
// core has radius 28.2, with the shell 8 larger and the mark 8 smaller. The two core labels sit 2
// above and 12 below the centre. Three empty groups close the document.
const char kEmptyDocument[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="0 0 512 512" role="img" aria-label="Nolva database sigilo">
  <desc>Nolva Quillet - navigable database sigilo.</desc>
  <defs>
    <style><![CDATA[
      .bg { fill: #f7f1e5; }
      .macro-ring { fill: none; stroke: #1f2937; stroke-width: 2.0; opacity: 0.32; stroke-dasharray: none; }
      .schema-label { fill: #0f172a; font: 12.65px monospace; opacity: 0.75; }
      .hash { fill: #111827; font: 10.35px monospace; letter-spacing: 0.5px; }
      .foundation-ring { fill: none; stroke: #1f2937; stroke-width: 1.3; opacity: 0.18; }
      .db-core-shell { fill: rgba(255,252,246,0.86); stroke: #5a4b3f; stroke-width: 1.0; }
      .db-core { fill: #d1fae5; stroke: #0f766e; stroke-width: 1.8; }
      .db-core-mark { fill: none; stroke: #0f766e; stroke-width: 0.9; opacity: 0.75; }
      .db-core-label { fill: #0f172a; font: bold 12.65px monospace; }
      .db-core-sub { fill: #475569; font: 9.20px monospace; opacity: 0.82; }
      .schema-core-shell { fill: rgba(255,252,246,0.82); stroke: #5a4b3f; stroke-width: 0.92; }
      .schema-core { fill: #f7efe3; stroke: #57483b; stroke-width: 1.0; }
      .schema-core-mark { fill: none; stroke: #8b7763; stroke-width: 0.8; opacity: 0.72; }
      .schema-core-label { fill: #0f172a; font: 9.20px monospace; opacity: 0.88; }
      .schema-core-sub { fill: #475569; font: 8.05px monospace; opacity: 0.72; }
      .base { stroke: #1f1a17; stroke-width: 1.6; fill: none; opacity: 0.7; }
      .primary { stroke: #111827; stroke-width: 2.4; fill: none; stroke-linecap: round; }
      .call { stroke: #4b5563; stroke-width: 1.5; fill: none; stroke-linecap: round; opacity: 0.82; }
      .branch { stroke: #6b7280; stroke-width: 1.2; fill: none; stroke-dasharray: 5 4; opacity: 0.8; }
      .node-main { fill: #f8fafc; stroke: #1f2937; stroke-width: 1.65; }
      .node-aux  { fill: #f1f5f9; stroke: #475569; stroke-width: 1.15; stroke-dasharray: 4 3; }
      .node-loop { fill: #ecfeff; stroke: #0f766e; stroke-width: 1.2; }
      .node-fk   { fill: #fef9c3; stroke: #92400e; stroke-width: 1.1; stroke-dasharray: 6 3; }
      .node-loop-inner { fill: none; stroke: #0f766e; stroke-width: 0.9; opacity: 0.8; }
      .node-shell { fill: none; stroke: #5a4b3f; stroke-width: 1.0; opacity: 0.78; }
      .node-foundation { fill: none; stroke: #b7a690; stroke-width: 0.8; opacity: 0.62; }
      .col-orbit { fill: none; stroke: #c5b59f; stroke-width: 0.8; opacity: 0.60; }
      .col-chord { fill: none; stroke: #7b6a59; stroke-width: 0.72; opacity: 0.52; }
      .node-core { fill: #f7efe3; stroke: #57483b; stroke-width: 0.82; }
      .col-spoke { stroke: #8d7a68; stroke-width: 0.82; opacity: 0.58; }
      .col-pk { fill: #111827; }
      .col-fk { fill: #0f766e; }
      .col-reg { fill: #64748b; }
      .col-nullable { opacity: 0.55; }
      .label { fill: #0f172a; font: 9.20px monospace; opacity: 0.68; }
      .col-label { fill: #0f172a; font: 6.90px monospace; opacity: 0.78; }
      .node-metric { fill: #334155; font: 8.05px monospace; opacity: 0.78; }
      .system-node-wrap, .system-edge-wrap, .system-schema-wrap, .system-column-wrap, .system-column-link-wrap { cursor: help; }
      .system-node-wrap:hover > circle { opacity: 0.94; }
      .system-edge-wrap:hover > line, .system-edge-wrap:hover > path { opacity: 1.0; stroke-width: 2.2; }
    ]]></style>
  </defs>
  <rect class="bg" width="512" height="512"/>
  <g id="database_foundation">
    <circle class="foundation-ring" cx="256.0" cy="256.0" r="52.9"/>
    <circle class="foundation-ring" cx="256.0" cy="256.0" r="101.1"/>
    <circle class="foundation-ring" cx="256.0" cy="256.0" r="163.6"/>
    <circle class="foundation-ring" cx="256.0" cy="256.0" r="240.6"/>
    <circle class="db-core-shell" cx="256.0" cy="256.0" r="36.2"/>
    <circle class="db-core" cx="256.0" cy="256.0" r="28.2"/>
    <circle class="db-core-mark" cx="256.0" cy="256.0" r="20.2"/>
    <text class="db-core-label" x="256.0" y="254.0" text-anchor="middle">database</text>
    <text class="db-core-sub" x="256.0" y="268.0" text-anchor="middle">nolva core</text>
  </g>
  <g id="schema_rings">
  </g>
  <g id="fk_edges">
  </g>
  <g id="table_nodes">
  </g>
</svg>
)";

// Overlapping matches are counted too, because each search restarts one character past the
// previous match.
size_t count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Adds a foreign key with only its two ids and returns add_edge's result, which is 1 on success.
int add_fk(nolva_render_ctx *ctx, const char *from, const char *to) {
    const nolva_render_edge e = svgtest::fk(from, to);
    return nolva_render_add_edge(ctx, &e);
}

// ---- frame, stylesheet, foundation ----

TEST(SvgFrame, EmptyContextGivesTheWholeFrame) {
    Ctx c;
    bool ok = false;
    // ok receives nolva_render_svg's return value.
    const std::string doc = render_stream(c.get(), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(doc, kEmptyDocument);
    // Writing again gives the same document.
    EXPECT_EQ(render_stream(c.get()), doc);
}

TEST(SvgFrame, NullArgumentsWriteNothing) {
    Ctx c;
    // A null context or null stream returns false without recording an error.
    EXPECT_FALSE(nolva_render_svg(nullptr, stdout));
    EXPECT_FALSE(nolva_render_svg(c.get(), nullptr));
    EXPECT_FALSE(c->has_error);
}

TEST(SvgFrame, EarlierFailureStillWritesTheDocumentButReturnsFalse) {
    Ctx c;
    nolva_render_edge bad{};
    // An edge with no ids is rejected with 0 and leaves its message in the context.
    EXPECT_EQ(nolva_render_add_edge(c.get(), &bad), 0);
    bool ok = true;
    // The document is still written in full; only the return value reflects the earlier failure.
    EXPECT_EQ(render_stream(c.get(), &ok), kEmptyDocument);
    EXPECT_FALSE(ok);
    EXPECT_STREQ(c->error_message, "add_edge: from_id and to_id are required");
}

TEST(SvgFrame, SmallCanvasRaisesTheCoreToItsMinimum) {
    Ctx c;
    // The options are set directly after init; the foundation needs no layout.
    c->options.width = 100;
    c->options.height = 100;
    const std::string doc = render_stream(c.get());
    // At 100 the rings shrink with the side: the outer ring is 47.0 here against 240.6 at 512,
    // about 0.47 of the side in both. The core stays at its minimum 28, with shell 36 and mark 20,
    // and the labels again sit 2 above and 12 below the centre.
    EXPECT_EQ(section(doc, "  <g id=\"database_foundation\">", "  </g>"),
              R"(  <g id="database_foundation">
    <circle class="foundation-ring" cx="50.0" cy="50.0" r="10.3"/>
    <circle class="foundation-ring" cx="50.0" cy="50.0" r="19.7"/>
    <circle class="foundation-ring" cx="50.0" cy="50.0" r="32.0"/>
    <circle class="foundation-ring" cx="50.0" cy="50.0" r="47.0"/>
    <circle class="db-core-shell" cx="50.0" cy="50.0" r="36.0"/>
    <circle class="db-core" cx="50.0" cy="50.0" r="28.0"/>
    <circle class="db-core-mark" cx="50.0" cy="50.0" r="20.0"/>
    <text class="db-core-label" x="50.0" y="48.0" text-anchor="middle">database</text>
    <text class="db-core-sub" x="50.0" y="62.0" text-anchor="middle">nolva core</text>
  </g>
)");
    // The frame's size attributes and background follow the canvas options.
    EXPECT_NE(doc.find(R"(width="100" height="100" viewBox="0 0 100 100")"), std::string::npos);
    EXPECT_NE(doc.find(R"(  <rect class="bg" width="100" height="100"/>)"), std::string::npos);
}

TEST(SvgFrame, OptionsReachTheirPlaces) {
    nolva_render_options o = svgtest::default_options();
    o.width = 301;
    o.height = 200;
    // Turning rings off removes the schema_rings group entirely, not just its content.
    o.show_schema_rings = false;
    o.core_label = "a<b";
    o.core_sublabel = "";
    o.macro_ring_opacity = 0.5;
    o.macro_ring_dasharray = "4 2";
    o.schema_label_font = "";
    o.hash_font = "monospace";
    Ctx c(&o);
    const std::string doc = render_stream(c.get());
    EXPECT_EQ(doc.find("schema_rings"), std::string::npos);
    // Opacity is printed with two decimals. The dash array and the fonts are copied into the
    // stylesheet as given, even when empty, while the core label is escaped.
    EXPECT_NE(doc.find("opacity: 0.50; stroke-dasharray: 4 2; }"), std::string::npos);
    EXPECT_NE(doc.find(".schema-label { fill: #0f172a; font: ; opacity: 0.75; }"), std::string::npos);
    EXPECT_NE(doc.find(".hash { fill: #111827; font: monospace; letter-spacing"), std::string::npos);
    // Centre of an odd canvas, and the core of its smaller side (200).
    EXPECT_NE(doc.find(R"(<circle class="db-core" cx="150.5" cy="100.0" r="28.0"/>)"),
              std::string::npos);
    EXPECT_NE(doc.find(R"(y="98.0" text-anchor="middle">a&lt;b</text>)"), std::string::npos);
    EXPECT_NE(doc.find(R"(y="112.0" text-anchor="middle"></text>)"), std::string::npos);
    EXPECT_NE(doc.find("  </g>\n  <g id=\"fk_edges\">\n  </g>\n  <g id=\"table_nodes\">\n  </g>\n</svg>\n"),
              std::string::npos);
}

// ---- schema rings ----

TEST(SvgSchemaRings, OneSchemaExactly) {
    Ctx c;
    // The output shows a node at (100, 100) with radius 20; no layout runs, so the schema keeps
    // its centre at (0, 0).
    nolva_render_node n = table("orders", "sales", 100, 100, 20);
    n.row_estimate = 1234567;
    n.fk_count = 1;
    ASSERT_EQ(nolva_render_add_node(c.get(), &n), 0);
    // Worked: the macro ring is 84. The core shell is 7 past the core (14 + 7 = 21) and the mark 6
    // inside it (8). The schema name sits 18 below the macro ring (102) and the table count 30
    // below it (114). The row total is grouped in threes with spaces.
    EXPECT_EQ(section(render_stream(c.get()), "  <g id=\"schema_rings\">", "  </g>"),
              R"(  <g id="schema_rings">
    <g class="system-schema-wrap" data-schema="sales" data-table-count="1" data-direct-fk-count="1" data-total-rows="1234567">
      <circle class="macro-ring" cx="0.0" cy="0.0" r="84.0"/>
      <circle class="schema-core-shell" cx="0.0" cy="0.0" r="21.0"/>
      <circle class="schema-core" cx="0.0" cy="0.0" r="14.0"/>
      <circle class="schema-core-mark" cx="0.0" cy="0.0" r="8.0"/>
      <text class="schema-core-label" x="0.0" y="3.0" text-anchor="middle">sales</text>
      <text class="schema-label" x="0.0" y="102.0" text-anchor="middle">sales</text>
      <text class="schema-core-sub" x="0.0" y="114.0" text-anchor="middle">1 tables</text>
      <title>sales
tables: 1
direct_fks: 1
rows: ~1 234 567</title>
    </g>
  </g>
)");
}

TEST(SvgSchemaRings, TotalsAndClamps) {
    nolva_render_options o = svgtest::default_options();
    o.emit_data_attributes = false;  // the schema wrap keeps its attributes anyway
    Ctx c(&o);
    nolva_render_node n = table("a", "big", 0, 0, 0);
    n.row_estimate = INT64_MAX - 5;
    // Two fk counts of UINT32_MAX and 3 wrap to 2 in the unsigned schema total.
    n.fk_count = UINT32_MAX;
    ASSERT_GE(nolva_render_add_node(c.get(), &n), 0);
    n.id = svgtest::str("b");
    n.row_estimate = 10;  // the sum saturates instead of overflowing
    n.fk_count = 3;       // the unsigned count wraps
    ASSERT_GE(nolva_render_add_node(c.get(), &n), 0);
    n.id = svgtest::str("c");
    n.schema = svgtest::str("empty_rows");
    // A negative estimate adds nothing, so this schema's total is 0; it inherits fk_count 3 from
    // the reused struct.
    n.row_estimate = -7;
    ASSERT_GE(nolva_render_add_node(c.get(), &n), 0);
    c->schemas[0].ring_radius = 200;  // macro 264, core 42.24 capped at 22
    c->schemas[0].cx = 1.25;
    c->schemas[0].cy = -2;
    const std::string doc = render_stream(c.get());

    EXPECT_NE(doc.find(R"(data-schema="big" data-table-count="2" data-direct-fk-count="2" data-total-rows="9223372036854775807">)"),
              std::string::npos);
    // printf's one-decimal form of 1.25 is "1.2" here, so the cx values read 1.2.
    EXPECT_NE(doc.find(R"(<circle class="macro-ring" cx="1.2" cy="-2.0" r="264.0"/>)"), std::string::npos);
    EXPECT_NE(doc.find(R"(<circle class="schema-core-shell" cx="1.2" cy="-2.0" r="29.0"/>)"),
              std::string::npos);
    EXPECT_NE(doc.find(R"(<circle class="schema-core-mark" cx="1.2" cy="-2.0" r="16.0"/>)"),
              std::string::npos);
    // The test pins this exact grouping for the saturated total.
    EXPECT_NE(doc.find("rows: ~9223372036854 775 807</title>"), std::string::npos);
    EXPECT_NE(doc.find("2 tables</text>"), std::string::npos);
    EXPECT_NE(doc.find(R"(data-schema="empty_rows" data-table-count="1" data-direct-fk-count="3" data-total-rows="0">)"),
              std::string::npos);
    EXPECT_NE(doc.find("empty_rows\ntables: 1\ndirect_fks: 3\nrows: ~0</title>"), std::string::npos);
}

// ---- foreign-key edges ----

struct EdgeMap {
    // Two nodes at fixed positions with no layout; edges() renders the map and cuts out the
    // fk_edges group.
    Ctx c;
    explicit EdgeMap(const nolva_render_options *o = nullptr) : c(o) {
        nolva_render_node n = table("orders", "sales", 10, 20.5, 8);
        EXPECT_EQ(nolva_render_add_node(c.get(), &n), 0);
        n = table("customers", "sales", -30.25, 40.125, 8);
        EXPECT_EQ(nolva_render_add_node(c.get(), &n), 1);
    }
    std::string edges() { return section(render_stream(c.get()), "  <g id=\"fk_edges\">", "  </g>"); }
};

TEST(SvgEdges, DeclaredAndInferredExactly) {
    EdgeMap m;
    nolva_render_edge e = svgtest::fk("orders", "customers");
    e.from_column = svgtest::str("customer_id");
    e.to_column = svgtest::str("id");
    e.on_delete = svgtest::str("CASCADE");
    ASSERT_EQ(nolva_render_add_edge(m.c.get(), &e), 1);
    // The edge struct is reused, yet the first edge still renders "id" and CASCADE, so the context
    // keeps its own copies of the strings.
    e.inferred = 7;
    e.to_column = nullptr;  // only from_column: no data-fk-columns, bare target
    e.on_delete = nullptr;
    ASSERT_EQ(nolva_render_add_edge(m.c.get(), &e), 1);
    // A declared key draws a line of class call and is tagged direct. A nonzero inferred value
    // gives class branch, type inferred and kind indirect. Coordinates print with two decimals, so
    // 40.125 appears as 40.12. With no to_column there is no data-fk-columns, and the title's
    // target is bare.
    EXPECT_EQ(m.edges(), R"(  <g id="fk_edges">
    <g class="system-edge-wrap" data-fk-from="orders" data-fk-to="customers" data-fk-columns="customer_id->id" data-fk-type="declared" data-relationship-kind="direct" data-on-delete="CASCADE">
      <line class="call" x1="10.00" y1="20.50" x2="-30.25" y2="40.12"/>
      <title>FK: orders.customer_id -> customers.id
type: declared | ON DELETE CASCADE</title>
    </g>
    <g class="system-edge-wrap" data-fk-from="orders" data-fk-to="customers" data-fk-type="inferred" data-relationship-kind="indirect">
      <line class="branch" x1="10.00" y1="20.50" x2="-30.25" y2="40.12"/>
      <title>FK: orders.customer_id -> customers
type: inferred</title>
    </g>
  </g>
)");
}

TEST(SvgEdges, WithoutDataAttributesAndTitles) {
    nolva_render_options o = svgtest::default_options();
    o.emit_data_attributes = false;
    o.emit_titles = false;
    EdgeMap m(&o);
    nolva_render_edge e = svgtest::fk("customers", "orders");
    e.on_delete = svgtest::str("a<b&c");
    ASSERT_EQ(nolva_render_add_edge(m.c.get(), &e), 1);
    // With both options off only the bare wrap and the line remain, so the ON DELETE text is never
    // written.
    EXPECT_EQ(m.edges(), R"(  <g id="fk_edges">
    <g class="system-edge-wrap">
      <line class="call" x1="-30.25" y1="40.12" x2="10.00" y2="20.50"/>
    </g>
  </g>
)");
}

TEST(SvgEdges, EscapedOnDeleteAndOnlyToColumn) {
    EdgeMap m;
    nolva_render_edge e = svgtest::fk("orders", "customers");
    e.to_column = svgtest::str("id");
    e.on_delete = svgtest::str("SET <x> & y");
    ASSERT_EQ(nolva_render_add_edge(m.c.get(), &e), 1);
    const std::string edges = m.edges();
    // With only to_column set, data-fk-columns is also omitted, and the title names just the
    // target column.
    EXPECT_EQ(edges.find("data-fk-columns"), std::string::npos);
    EXPECT_NE(edges.find(R"(data-on-delete="SET &lt;x&gt; &amp; y">)"), std::string::npos);
    EXPECT_NE(edges.find("<title>FK: orders -> customers.id\ntype: declared | ON DELETE SET &lt;x&gt; &amp; y</title>"),
              std::string::npos);
}

TEST(SvgEdges, EndpointsResolvedAtWritingTime) {
    Ctx c;
    nolva_render_node n = table("a", "s", 1, 1, 5);
    ASSERT_EQ(nolva_render_add_node(c.get(), &n), 0);
    // Added before its target exists: stored index -1, found by id later.
    ASSERT_EQ(add_fk(c.get(), "a", "b"), 1);
    ASSERT_EQ(c->edges[0].to_index, -1);
    // Skipped: unknown end, unknown on both sides. The self reference is
    // drawn as a loop.
    ASSERT_EQ(add_fk(c.get(), "a", "zzz"), 1);
    ASSERT_EQ(add_fk(c.get(), "a", "a"), 1);
    ASSERT_EQ(add_fk(c.get(), "x", "x"), 1);
    n = table("b", "s", 2, 2, 5);
    ASSERT_EQ(nolva_render_add_node(c.get(), &n), 1);
    // This second "b" is stored at index 2 but is never chosen as an endpoint.
    n = table("b", "s", 3, 3, 5);  // a duplicate id: the first one wins
    ASSERT_EQ(nolva_render_add_node(c.get(), &n), 2);
    // Two edges between the same pair, both drawn in order.
    ASSERT_EQ(add_fk(c.get(), "b", "a"), 1);
    // A stored index out of range (a caller changed it) falls back to the id.
    c->edges[1].to_index = 99;
    c->edges[1].to_id[0] = 'b';
    c->edges[1].to_id[1] = '\0';

    const std::string doc = render_stream(c.get());
    // Four wraps are drawn. Edge 0 is a→b, found by id. Edge 1 is redirected to "b" through the
    // fallback and draws a second a→b. Edge 2 is the loop a→a, the one path. Edge 4 is b→a, drawn
    // reversed. The x→x edge is skipped. Every line ends at (2, 2), the first "b".
    EXPECT_EQ(count(doc, "<g class=\"system-edge-wrap\""), 4u);
    EXPECT_EQ(count(doc, "<path class=\"call\""), 1u);
    EXPECT_EQ(count(doc, R"(<line class="call" x1="1.00" y1="1.00" x2="2.00" y2="2.00"/>)"), 2u);
    EXPECT_EQ(count(doc, R"(<line class="call" x1="2.00" y1="2.00" x2="1.00" y2="1.00"/>)"), 1u);
    // Edges are written in the order they were added: a→b before b→a.
    EXPECT_LT(doc.find("data-fk-to=\"b\""), doc.find("data-fk-from=\"b\""));
}

// A key from a table to itself: the same wrap, attributes and tooltip as any
// edge, with a loop on the node's rim in place of a line. The loop turns away
// from the schema's centre; a node on that centre gets it at its upper right.
TEST(SvgEdges, SelfReferenceIsALoopOnTheRim) {
    Ctx c;
    nolva_render_node n = table("tree", "s", 100, 100, 20);
    ASSERT_EQ(nolva_render_add_node(c.get(), &n), 0);
    n = table("solo", "t", 300, 40, 8);
    ASSERT_EQ(nolva_render_add_node(c.get(), &n), 1);
    c->schemas[0].cx = 100;  // the ring's centre below the node: the loop goes up
    c->schemas[0].cy = 150;
    c->schemas[1].cx = 300;
    c->schemas[1].cy = 40;
    nolva_render_edge e = svgtest::fk("tree", "tree");
    e.from_column = svgtest::str("parent_id");
    e.to_column = svgtest::str("id");
    e.on_delete = svgtest::str("CASCADE");
    ASSERT_EQ(nolva_render_add_edge(c.get(), &e), 1);
    e = svgtest::fk("solo", "solo");
    e.inferred = 1;
    ASSERT_EQ(nolva_render_add_edge(c.get(), &e), 1);
    const std::string doc = render_stream(c.get());
    // Worked: tree's loop runs from (91.30, 81.99) to (108.70, 81.99), both 20 from (100, 100) and
    // mirrored about the upward direction, with controls 56 from the centre. Solo sits on its
    // schema centre, so its ends lie 8 from (300, 40) around the up-right diagonal. The inferred
    // key uses class branch.
    EXPECT_EQ(section(doc, "  <g id=\"fk_edges\">", "  </g>"), R"(  <g id="fk_edges">
    <g class="system-edge-wrap" data-fk-from="tree" data-fk-to="tree" data-fk-columns="parent_id->id" data-fk-type="declared" data-relationship-kind="direct" data-on-delete="CASCADE">
      <path class="call" d="M91.30 81.99 C63.92 57.17 136.08 57.17 108.70 81.99"/>
      <title>FK: tree.parent_id -> tree.id
type: declared | ON DELETE CASCADE</title>
    </g>
    <g class="system-edge-wrap" data-fk-from="solo" data-fk-to="solo" data-fk-type="inferred" data-relationship-kind="indirect">
      <path class="branch" d="M302.63 32.45 C302.73 8.12 331.88 37.27 307.55 37.37"/>
      <title>FK: solo -> solo
type: inferred</title>
    </g>
  </g>
)");
    // Nothing else of the document changes: without the two keys it is the
    // same apart from the group's content.
    Ctx bare;
    n = table("tree", "s", 100, 100, 20);
    ASSERT_EQ(nolva_render_add_node(bare.get(), &n), 0);
    n = table("solo", "t", 300, 40, 8);
    ASSERT_EQ(nolva_render_add_node(bare.get(), &n), 1);
    // The schema centres are copied so both documents place their rings identically.
    for (uint32_t i = 0; i < 2; ++i) {
        bare->schemas[i].cx = c->schemas[i].cx;
        bare->schemas[i].cy = c->schemas[i].cy;
    }
    std::string without = doc;
    const size_t from = without.find("    <g class=\"system-edge-wrap\"");
    const size_t to = without.find("  </g>\n  <g id=\"table_nodes\">");
    ASSERT_NE(from, std::string::npos);
    // Cuts from the first edge wrap up to the group's closing line, leaving an empty fk_edges
    // group to compare.
    without.erase(from, to - from);
    EXPECT_EQ(without, render_stream(bare.get()));
}

// ---- table nodes and column orbits ----

// The node at (100, 100) with radius 20 and three columns.
struct ExampleNode {
    // Arguments are name, type, primary key, foreign key, nullable, distinct count and null
    // fraction, as the rendered flags show. A value of -1 leaves a statistic out.
    nolva_render_column cols[3] = {
        column("id", "bigint", true, false, false, 1000, -1),
        column("customer_reference", "bigint", false, true, true, -1, 0.1),
        column("note", nullptr, false, false, true, -1, -1),
    };
    nolva_render_node node = table("orders", "sales", 100, 100, 20);
    ExampleNode() {
        node.columns = cols;
        node.column_count = 3;
        node.row_estimate = 1234567;
        node.size_bytes = 1536;
        node.fk_count = 1;
        node.index_count = 2;
        node.comment = svgtest::str("Orders & <returns>");
    }
};

std::string nodes_of(nolva_render_ctx *ctx) {
    return section(render_stream(ctx), "  <g id=\"table_nodes\">", "  </g>");
}

TEST(SvgNodes, NodeWithThreeColumnsExactly) {
    Ctx c;
    // The detail attribute joins name::type::flags with "||". A null type is empty there but
    // "unknown" in the title and column attributes. Size 1536 prints as 1.5 KB, and the comment is
    // escaped in both places.
    ExampleNode example;
    ASSERT_EQ(nolva_render_add_node(c.get(), &example.node), 0);
    // Worked: the three columns sit 120° apart on an orbit of radius 16, starting at the top:
    // (100, 84), (113.86, 108) and (86.14, 108). Each chord runs to the next dot, with its control
    // point halfway between the centre and that dot, and the last chord closes back on the first.
    // Key labels sit at a quarter of the dot's offset and 2 lower, e.g. (103.46, 104); the non-key
    // "note" gets no label. The table name is 14 below the rim (134).
    EXPECT_EQ(nodes_of(c.get()), R"(  <g id="table_nodes">
    <g class="system-node-wrap" data-table="orders" data-schema="sales" data-row-estimate="1234567" data-size-bytes="1536" data-column-count="3" data-fk-count="1" data-index-count="2" data-table-type="table" data-columns-detail="id::bigint::PK|NOT NULL|distinct=1000||customer_reference::bigint::FK|NULL|null=0.10||note::::NULL" data-comment="Orders &amp; &lt;returns&gt;">
      <circle class="node-main" cx="100.00" cy="100.00" r="20.00"/>
      <title>orders
schema: sales
rows: ~1 234 567
size: 1.5 KB
columns: 3
Orders &amp; &lt;returns&gt;

- id: bigint [PK | NOT NULL | distinct=1000]
- customer_reference: bigint [FK | NULL | null=0.10]
- note: unknown [NULL]</title>
    </g>
      <circle class="node-shell" cx="100.00" cy="100.00" r="14.00"/>
      <ellipse class="node-foundation" cx="100.00" cy="100.00" rx="15.20" ry="11.25"/>
      <circle class="node-core" cx="100.00" cy="100.00" r="6.00"/>
      <circle class="col-orbit" cx="100.00" cy="100.00" r="16.00"/>
    <g class="system-column-link-wrap" data-table="orders" data-schema="sales" data-column-left="id" data-column-right="customer_reference">
      <path class="col-chord" d="M 100.00 84.00 Q 106.93 104.00 113.86 108.00"/>
      <title>sales.orders
id ↔ customer_reference</title>
    </g>
    <g class="system-column-link-wrap" data-table="orders" data-schema="sales" data-column-left="customer_reference" data-column-right="note">
      <path class="col-chord" d="M 113.86 108.00 Q 93.07 104.00 86.14 108.00"/>
      <title>sales.orders
customer_reference ↔ note</title>
    </g>
    <g class="system-column-link-wrap" data-table="orders" data-schema="sales" data-column-left="note" data-column-right="id">
      <path class="col-chord" d="M 86.14 108.00 Q 100.00 92.00 100.00 84.00"/>
      <title>sales.orders
note ↔ id</title>
    </g>
    <g class="system-column-wrap" data-table="orders" data-schema="sales" data-column-name="id" data-column-type="bigint" data-column-flags="PK | NOT NULL | distinct=1000" data-column-role="primary_key">
      <line class="col-spoke" x1="100.00" y1="100.00" x2="100.00" y2="84.00"/>
      <circle class="col-pk" cx="100.00" cy="84.00" r="3.0"/>
      <text class="col-label" x="100.00" y="98.00" text-anchor="middle">id</text>
      <title>sales.orders
id: bigint
PK | NOT NULL | distinct=1000</title>
    </g>
    <g class="system-column-wrap" data-table="orders" data-schema="sales" data-column-name="customer_reference" data-column-type="bigint" data-column-flags="FK | NULL | null=0.10" data-column-role="foreign_key">
      <line class="col-spoke" x1="100.00" y1="100.00" x2="113.86" y2="108.00"/>
      <circle class="col-fk col-nullable" cx="113.86" cy="108.00" r="3.0"/>
      <text class="col-label" x="103.46" y="104.00" text-anchor="middle">customer_...</text>
      <title>sales.orders
customer_reference: bigint
FK | NULL | null=0.10</title>
    </g>
    <g class="system-column-wrap" data-table="orders" data-schema="sales" data-column-name="note" data-column-type="unknown" data-column-flags="NULL" data-column-role="column">
      <line class="col-spoke" x1="100.00" y1="100.00" x2="86.14" y2="108.00"/>
      <circle class="col-reg col-nullable" cx="86.14" cy="108.00" r="3.0"/>
      <title>sales.orders
note: unknown
NULL</title>
    </g>
    <text class="hash" x="100.0" y="134.0" text-anchor="middle">orders</text>
  </g>
)");
}

TEST(SvgNodes, WithoutDataAttributesTitlesOrColumns) {
    nolva_render_options o = svgtest::default_options();
    o.emit_data_attributes = false;
    o.emit_titles = false;
    o.show_columns = false;
    Ctx c(&o);
    ExampleNode example;
    example.node.kind = 2;
    example.node.radius = 4;
    ASSERT_EQ(nolva_render_add_node(c.get(), &example.node), 0);
    // Kind 2 draws node-loop plus an inner circle, radius 2 here. At radius 4 the shell is 12 and
    // the name sits 14 below the rim at 118. show_columns off drops the orbit and every column
    // wrap.
    EXPECT_EQ(nodes_of(c.get()), R"(  <g id="table_nodes">
    <g class="system-node-wrap">
      <circle class="node-loop" cx="100.00" cy="100.00" r="4.00"/>
      <circle class="node-loop-inner" cx="100.00" cy="100.00" r="2.00"/>
    </g>
      <circle class="node-shell" cx="100.00" cy="100.00" r="12.00"/>
      <ellipse class="node-foundation" cx="100.00" cy="100.00" rx="12.00" ry="8.88"/>
      <circle class="node-core" cx="100.00" cy="100.00" r="6.00"/>
    <text class="hash" x="100.0" y="118.0" text-anchor="middle">orders</text>
  </g>
)");
}

TEST(SvgNodes, KindsAndTheirWords) {
    struct Case {
        int32_t kind;
        const char *circle;
        const char *word;
    };
    // Kinds 0 to 3 each have their own circle class and word; 4 and -1 fall back to node-main and
    // "unknown".
    const Case cases[] = {
        {0, "node-main", "table"},          {1, "node-aux", "view"},
        {2, "node-loop", "materialized_view"}, {3, "node-fk", "foreign_table"},
        {4, "node-main", "unknown"},        {-1, "node-main", "unknown"},
    };
    for (const Case &k : cases) {
        Ctx c;
        nolva_render_node n = table("t", "s", 0, 0, 10);
        n.kind = k.kind;
        ASSERT_EQ(nolva_render_add_node(c.get(), &n), 0);
        const std::string nodes = nodes_of(c.get());
        EXPECT_NE(nodes.find(std::string("data-table-type=\"") + k.word + "\">"), std::string::npos);
        EXPECT_NE(nodes.find(std::string("<circle class=\"") + k.circle + "\" cx="), std::string::npos);
        EXPECT_EQ(nodes.find("node-loop-inner") != std::string::npos, k.kind == 2) << k.kind;
        if (k.kind == 2) {
            // At node radius 10 the inner circle has radius 6.
            EXPECT_NE(nodes.find(R"(node-loop-inner" cx="0.00" cy="0.00" r="6.00")"), std::string::npos);
        }
    }
}

TEST(SvgNodes, TitleTextsAndColumnList) {
    Ctx c;
    std::vector<nolva_render_column> cols;
    for (int i = 0; i < 12; ++i) cols.push_back(column("c", "int"));
    // The first column has neither name nor type.
    cols[0].name = nullptr;
    cols[0].type = nullptr;
    nolva_render_node n = table("wide", "s", 0, 0, 30);
    // Given a name, the node uses it for data-table and the title in place of the id.
    n.name = svgtest::str("Wide");
    n.columns = cols.data();
    n.column_count = 12;
    // A negative row estimate and a negative size both read as unknown in the title.
    n.row_estimate = -3;
    n.size_bytes = -1;
    ASSERT_EQ(nolva_render_add_node(c.get(), &n), 0);
    nolva_render_node bare = table("bare", "s", 0, 0, 30);
    bare.row_estimate = 999;
    bare.size_bytes = 1073741824;
    ASSERT_EQ(nolva_render_add_node(c.get(), &bare), 1);
    const std::string nodes = nodes_of(c.get());

    EXPECT_NE(nodes.find(R"(data-table="Wide" data-schema="s" data-row-estimate="-3" data-size-bytes="-1" data-column-count="12")"),
              std::string::npos);
    // In the detail a null name becomes "?" and a null type becomes empty. The title list instead
    // shows an empty name and "unknown".
    EXPECT_NE(nodes.find(R"(data-columns-detail="?::::NOT NULL||c::int::NOT NULL||)"), std::string::npos);
    // Only ten columns are listed; the remaining two are counted in the closing line.
    std::string list = "Wide\nschema: s\nrows: ~unknown\nsize: unknown\ncolumns: 12\n\n- : unknown [NOT NULL]";
    for (int i = 1; i < 10; ++i) list += "\n- c: int [NOT NULL]";
    list += "\n+2 more columns</title>";
    EXPECT_NE(nodes.find("<title>" + list), std::string::npos);
    // No columns: no detail attribute, no list, no orbits.
    EXPECT_NE(nodes.find("<title>bare\nschema: s\nrows: ~999\nsize: 1.00 GB\ncolumns: 0</title>"),
              std::string::npos);
    EXPECT_NE(nodes.find(R"(data-column-count="0" data-fk-count="0" data-index-count="0" data-table-type="table">)"),
              std::string::npos);
    EXPECT_EQ(count(nodes, "data-columns-detail"), 1u);
    // All twelve column wraps belong to "wide"; "bare" contributes none.
    EXPECT_EQ(count(nodes, "class=\"system-column-wrap\""), 12u);
}

TEST(SvgColumns, OrbitsChordsAndShadowedColumns) {
    struct Case {
        uint32_t columns;
        size_t orbits;
        size_t chords;
    };
    // Each orbit holds ten columns, and there are at most three orbits. Chords link an orbit's
    // columns in a ring, so the chord count is min(columns, 30), while every column still gets a
    // spoke.
    const Case cases[] = {{1, 1, 1}, {10, 1, 10}, {11, 2, 11}, {25, 3, 25}, {45, 3, 30}};
    for (const Case &k : cases) {
        Ctx c;
        std::vector<std::string> names;
        for (uint32_t j = 0; j < k.columns; ++j) names.push_back("c" + std::to_string(j + 1));
        std::vector<nolva_render_column> cols;
        for (const std::string &name : names) cols.push_back(column(name.c_str(), "int"));
        nolva_render_node n = table("t", "s", 0, 0, 100);  // orbit radii 36, 49, 62
        n.columns = cols.data();
        n.column_count = k.columns;
        ASSERT_EQ(nolva_render_add_node(c.get(), &n), 0);
        const std::string nodes = nodes_of(c.get());
        EXPECT_EQ(count(nodes, "class=\"col-orbit\""), k.orbits) << k.columns;
        EXPECT_EQ(count(nodes, "class=\"col-chord\""), k.chords) << k.columns;
        EXPECT_EQ(count(nodes, "class=\"col-spoke\""), k.columns);
        if (k.columns == 11) {
            // The lone column of the second orbit: at the top, chord to itself.
            EXPECT_NE(nodes.find(R"(data-column-left="c11" data-column-right="c11">
      <path class="col-chord" d="M 0.00 -49.00 Q 0.00 -24.50 0.00 -49.00"/>)"),
                      std::string::npos);
        }
        if (k.columns == 45) {
            EXPECT_NE(nodes.find(R"(<circle class="col-orbit" cx="0.00" cy="0.00" r="62.00"/>)"),
                      std::string::npos);
            // Columns 31 to 45 sit on the dots of 21 to 30 and 21 to 25.
            auto dot_of = [&](const std::string &name) {
                const size_t at = nodes.find("data-column-name=\"" + name + "\"");
                const size_t dot = nodes.find("<circle class=\"col-reg\"", at);
                return nodes.substr(dot, nodes.find('\n', dot) - dot);
            };
            // Columns past 30 reuse the dots of 21 to 30 in turn: 31 takes 21, 40 takes 30 and 45
            // takes 25. None of them starts a chord.
            EXPECT_EQ(dot_of("c31"), dot_of("c21"));
            EXPECT_EQ(dot_of("c40"), dot_of("c30"));
            EXPECT_EQ(dot_of("c45"), dot_of("c25"));
            EXPECT_NE(dot_of("c21"), dot_of("c22"));
            EXPECT_EQ(nodes.find("data-column-left=\"c31\""), std::string::npos);
        }
    }
}

TEST(SvgColumns, KeyLabelsOnTheFirstOrbitOnly) {
    std::vector<nolva_render_column> cols = {
        column("customer_reference", "t", true),  // shortened
        column("exactly_12by", "t", false, true), // stands whole
        column(nullptr, "t", true),                // "?"
        column("", "t", false, true),              // "?"
        column("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "t", true),  // 14 bytes
        column("plain_column_name", "t"),          // not a key: no label
    };
    for (int i = 0; i < 5; ++i) cols.push_back(column("filler", "t"));
    // As the twelfth column, this key lies on the second orbit and so gets no label.
    cols.push_back(column("key_on_second_orbit", "t", true));
    Ctx c;
    nolva_render_node n = table("t", "s", 0, 0, 10);
    n.columns = cols.data();
    n.column_count = static_cast<uint32_t>(cols.size());
    ASSERT_EQ(nolva_render_add_node(c.get(), &n), 0);
    const svgtest::XmlDoc doc(render_stream(c.get()));
    ASSERT_EQ(doc.errors(), "");
    // A name longer than 12 bytes keeps 9 bytes plus "...". For the 14-byte é name, 9 bytes would
    // split a character, so only 8 bytes (four é) are kept.
    const std::vector<std::string> expected = {"customer_...", "exactly_12by", "?", "?",
                                               "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9..."};
    EXPECT_EQ(doc.texts("text", "col-label"), expected);
}

TEST(SvgColumns, DotClassesRolesAndAttributesWithoutDataOption) {
    nolva_render_options o = svgtest::default_options();
    o.emit_data_attributes = false;
    o.emit_titles = false;
    Ctx c(&o);
    nolva_render_column cols[] = {
        column("a", "t", true, true, true),  // nullable primary key: no suffix
        column("b", "t", false, true, true),
        column("c", nullptr),
    };
    nolva_render_node n = table("t", "s", 0, 0, 10);
    n.columns = cols;
    n.column_count = 3;
    ASSERT_EQ(nolva_render_add_node(c.get(), &n), 0);
    const std::string nodes = nodes_of(c.get());
    EXPECT_NE(nodes.find(R"(data-column-name="a" data-column-type="t" data-column-flags="PK | FK | NULL" data-column-role="primary_key">)"),
              std::string::npos);
    EXPECT_NE(nodes.find(R"(<circle class="col-pk" cx=)"), std::string::npos);
    EXPECT_NE(nodes.find(R"(data-column-role="foreign_key">)"), std::string::npos);
    EXPECT_NE(nodes.find(R"(<circle class="col-fk col-nullable" cx=)"), std::string::npos);
    EXPECT_NE(nodes.find(R"(data-column-name="c" data-column-type="unknown" data-column-flags="NOT NULL" data-column-role="column">)"),
              std::string::npos);
    // Three columns give three chords, closing the ring.
    EXPECT_EQ(count(nodes, R"(<g class="system-column-link-wrap" data-table="t" data-schema="s" data-column-left=)"), 3u);
    EXPECT_EQ(nodes.find("<title>"), std::string::npos);
}

}  // namespace
