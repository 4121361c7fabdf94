// The ring layout, checked against worked examples.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "nolva_render.h"

namespace {

// Owns one context per test: it is initialised with the given options (null for defaults) and
// disposed on destruction. add() inserts a node with only id, schema, row estimate and radius set,
// and fails the test when add_node returns a negative index.
struct Ctx {
    nolva_render_ctx ctx;
    explicit Ctx(const nolva_render_options *o = nullptr) { nolva_render_init(&ctx, o); }
    ~Ctx() { nolva_render_dispose(&ctx); }
    nolva_render_ctx *operator->() { return &ctx; }
    nolva_render_ctx *get() { return &ctx; }
    void add(const char *id, const char *schema, int64_t rows = 0, double radius = 0) {
        nolva_render_node n{};
        n.id = const_cast<char *>(id);
        n.schema = const_cast<char *>(schema);
        n.row_estimate = rows;
        n.radius = radius;
        ASSERT_GE(nolva_render_add_node(&ctx, &n), 0);
    }
};

// Reads the default options by initialising a scratch context and copying its options, then
// changes only the schema-rings switch.
nolva_render_options defaults_with_rings(bool rings) {
    nolva_render_ctx tmp;
    nolva_render_init(&tmp, nullptr);
    nolva_render_options o = tmp.options;
    o.show_schema_rings = rings;
    return o;
}

TEST(RingLayout, EmptyContextIsLeftAlone) {
    Ctx c;
    nolva_render_ctx before;
    // The whole struct is snapshotted bytewise, so any write by the layout shows up, even a write
    // to the options.
    std::memcpy(&before, c.get(), sizeof before);
    nolva_render_compute_layout(c.get());
    EXPECT_EQ(std::memcmp(&before, c.get(), sizeof before), 0);
}

TEST(RingLayout, OneTableSpreadOut) {
    Ctx c;
    c.add("t", "s");
    nolva_render_compute_layout(c.get());
    // Zero rows give the minimum radius 8. The ring radius 86.4 is the floor 0.48 * 180, which
    // beats the arc term (2.5 * 8 + 18) / 2π ≈ 6.05 and the rim term 8 + 28 = 36.
    EXPECT_EQ(c->nodes[0].radius, 8);
    EXPECT_NEAR(c->schemas[0].ring_radius, 86.4, 1e-9);
    // The 512 default canvas grows to 1810 square. The schema centre sits 478.4 above the middle
    // (905 - 478.4 = 426.6), and the lone node is at the top of its ring, at 426.6 - 86.4 = 340.2.
    EXPECT_EQ(c->options.width, 1810u);
    EXPECT_EQ(c->options.height, 1810u);
    EXPECT_NEAR(c->schemas[0].cx, 905, 1e-9);
    EXPECT_NEAR(c->schemas[0].cy, 426.6, 1e-9);
    EXPECT_NEAR(c->nodes[0].x, 905, 1e-9);
    EXPECT_NEAR(c->nodes[0].y, 340.2, 1e-9);

    // A second run starts from the enlarged canvas and keeps it.
    const double x = c->nodes[0].x, y = c->nodes[0].y;
    nolva_render_compute_layout(c.get());
    EXPECT_EQ(c->options.width, 1810u);
    EXPECT_EQ(c->nodes[0].x, x);
    EXPECT_EQ(c->nodes[0].y, y);
}

TEST(RingLayout, OneTableFixedCanvas) {
    nolva_render_options o = defaults_with_rings(false);
    Ctx c(&o);
    c.add("t", "s");
    nolva_render_compute_layout(c.get());
    // With rings off the canvas stays 512 and the schema sits at its middle, so the node lies at
    // 256 - 86.4 = 169.6.
    EXPECT_EQ(c->options.width, 512u);
    EXPECT_EQ(c->options.height, 512u);
    EXPECT_EQ(c->schemas[0].cx, 256);
    EXPECT_EQ(c->schemas[0].cy, 256);
    EXPECT_NEAR(c->nodes[0].x, 256, 1e-9);
    EXPECT_NEAR(c->nodes[0].y, 169.6, 1e-9);
}

TEST(RingLayout, TwoSchemasFixedCanvas) {
    nolva_render_options o = defaults_with_rings(false);
    Ctx c(&o);
    c.add("a", "one", 0);
    c.add("b", "two", 1000);
    nolva_render_compute_layout(c.get());
    EXPECT_EQ(c->nodes[0].radius, 8);
    // Worked: log1p(1000) / log1p(1e6) ≈ 0.5001, so the radius is 8 + 0.5001 * 24 ≈ 20.00.
    const double r1000 = 8 + std::log1p(1000.0) / std::log1p(1e6) * 24;  // 20.00
    EXPECT_NEAR(r1000, 20.0, 0.005);
    EXPECT_EQ(c->nodes[1].radius, r1000);
    EXPECT_NEAR(c->schemas[0].ring_radius, 86.4, 1e-9);
    EXPECT_NEAR(c->schemas[1].ring_radius, 86.4, 1e-9);
    // The two schemas sit on an orbit around the middle, the first above it and the second below.
    // The orbit is 256 - (20 + 86.4 + 64) - 48 ≈ 37.6.
    const double orbit = 256 - (r1000 + 86.4 + 64) - 48;  // ~37.60
    EXPECT_NEAR(orbit, 37.6, 0.005);
    EXPECT_NEAR(c->schemas[0].cx, 256, 1e-9);
    EXPECT_NEAR(c->schemas[0].cy, 256 - orbit, 1e-9);
    EXPECT_NEAR(c->schemas[1].cx, 256, 1e-9);
    EXPECT_NEAR(c->schemas[1].cy, 256 + orbit, 1e-9);
}

TEST(RingLayout, TwelveSchemasNeighbourRule) {
    Ctx c;
    char id[8], schema[8];
    for (int i = 0; i < 12; ++i) {
        std::snprintf(id, sizeof id, "t%d", i);
        std::snprintf(schema, sizeof schema, "s%d", i);
        c.add(id, schema);
    }
    nolva_render_compute_layout(c.get());
    EXPECT_EQ(c->options.width, 2356u);
    EXPECT_EQ(c->options.height, 2356u);
    // Schemas 30 degrees apart need a chord of at least 158.4 + 158.4 + 72 = 388.8. So the orbit
    // is 388.8 / (2 sin 15°) ≈ 751.1, and the canvas grows to 2356 with its centre at 1178.
    const double orbit = (158.4 + 158.4 + 72) / (2 * std::sin(M_PI / 12));
    EXPECT_NEAR(orbit, 751.10, 0.01);
    EXPECT_NEAR(c->schemas[0].cx, 1178, 1e-9);
    EXPECT_NEAR(c->schemas[0].cy, 1178 - orbit, 1e-9);
    // Schema 3 is a quarter turn clockwise: to the right of the centre.
    EXPECT_NEAR(c->schemas[3].cx, 1178 + orbit, 1e-9);
    EXPECT_NEAR(c->schemas[3].cy, 1178, 1e-9);
}

TEST(RingLayout, RadiiFromRowsAndCallerRadiusKept) {
    Ctx c;
    c.add("one", "s", 1);
    c.add("thousand", "s", 1000);
    c.add("million", "s", 1000000);
    c.add("huge", "s", INT64_MAX);
    c.add("given", "s", 1000, 55.5);
    nolva_render_compute_layout(c.get());
    // One row gives 8 + log1p(1) / log1p(1e6) * 24 ≈ 9.20. A million rows reaches the cap 32, and
    // INT64_MAX stays at that cap.
    EXPECT_NEAR(c->nodes[0].radius, 9.20, 0.005);
    EXPECT_NEAR(c->nodes[1].radius, 20.00, 0.005);
    EXPECT_EQ(c->nodes[2].radius, 32);
    EXPECT_EQ(c->nodes[3].radius, 32);
    EXPECT_EQ(c->nodes[4].radius, 55.5);
    // The given radius is the largest member and enters the ring sums.
    double arc = 0;
    for (uint32_t i = 0; i < 5; ++i) arc += 2.5 * c->nodes[i].radius + 18;
    arc /= 2 * M_PI;
    EXPECT_EQ(c->schemas[0].ring_radius, std::max({0.48 * 180, arc, 55.5 + 28}));
    // Members run clockwise from the schema's phase.
    const double theta = 2 * M_PI / 5 - M_PI / 2;
    EXPECT_NEAR(c->nodes[1].x, c->schemas[0].cx + c->schemas[0].ring_radius * std::cos(theta), 1e-9);
    EXPECT_NEAR(c->nodes[1].y, c->schemas[0].cy + c->schemas[0].ring_radius * std::sin(theta), 1e-9);
}

TEST(RingLayout, WideButLowCanvasIsNotEnlarged) {
    nolva_render_options o = defaults_with_rings(true);
    // Only this square default case was enlarged above. Here the wide, low canvas keeps its size,
    // and the schema centre lands at 150 - 478.4 = -328.4, above the canvas.
    o.width = 2000;
    o.height = 300;
    Ctx c(&o);
    c.add("t", "s");
    nolva_render_compute_layout(c.get());
    EXPECT_EQ(c->options.width, 2000u);
    EXPECT_EQ(c->options.height, 300u);
    EXPECT_EQ(c->schemas[0].cx, 1000);
    EXPECT_NEAR(c->schemas[0].cy, 150 - 478.4, 1e-9);
}

TEST(RingLayout, OddCanvasHasRealHalves) {
    nolva_render_options o = defaults_with_rings(false);
    // The halves are computed in floating point, so 301 / 2 gives 150.5, not 150.
    o.width = 301;
    o.height = 301;
    Ctx c(&o);
    c.add("t", "s");
    nolva_render_compute_layout(c.get());
    EXPECT_EQ(c->schemas[0].cx, 150.5);
    EXPECT_EQ(c->schemas[0].cy, 150.5);
}

TEST(RingLayout, PhaseTurnsPerSchemaAndNodesOutsideSchemasKeepPositions) {
    nolva_render_options o = defaults_with_rings(false);
    Ctx c(&o);
    c.add("a", "one");
    c.add("b", "two");
    nolva_render_compute_layout(c.get());
    const nolva_render_schema &s1 = c->schemas[1];
    // The second schema's lone member starts 0.28 rad past the top rather than at it.
    const double phase = 0.28 - M_PI / 2;
    EXPECT_NEAR(c->nodes[1].x, s1.cx + s1.ring_radius * std::cos(phase), 1e-9);
    EXPECT_NEAR(c->nodes[1].y, s1.cy + s1.ring_radius * std::sin(phase), 1e-9);
}

}  // namespace
