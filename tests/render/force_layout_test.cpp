// The force-directed layout: argument rules, the small-graph rule, the fit
// into the caller's canvas, the model's edge cases, agreement with a plain
// scalar evaluation of the formulas, and bit-identical results from every
// vector variant of the pair loop.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nolva_render.h"
#include "render/force_internal.h"
#include "render/force_reference.h"
#include "support/failalloc.h"

namespace {

// A context that owns its id strings, so graphs can be generated.
class Graph {
public:
    // A null pointer gives the library's default options. Copying is deleted, so one context is
    // never disposed by two owners.
    explicit Graph(const nolva_render_options *o = nullptr) { nolva_render_init(&ctx_, o); }
    ~Graph() { nolva_render_dispose(&ctx_); }
    Graph(const Graph &) = delete;
    Graph &operator=(const Graph &) = delete;

    nolva_render_ctx *get() { return &ctx_; }
    nolva_render_ctx *operator->() { return &ctx_; }

    // The strings are only lent for the call, hence the const_casts. The ASSERT ends this helper,
    // not the calling test, if the add returns a negative index.
    void table(const std::string &id, const std::string &schema, int64_t rows = 0) {
        nolva_render_node n{};
        n.id = const_cast<char *>(id.c_str());
        n.schema = const_cast<char *>(schema.c_str());
        n.row_estimate = rows;
        ASSERT_GE(nolva_render_add_node(&ctx_, &n), 0);
    }

    // A table that ends up in no schema, keeping the caller's position and
    // radius: its column array cannot be allocated (after growing the node
    // array if it is full, the allocations are id, name, schema, columns).
    void schemaless_table(const std::string &id, double x, double y) {
        // The columns allocation is the fourth when the node array has room, and the fifth when
        // the array must grow first. For example, a fresh context with node_count 0 and
        // node_capacity 0 gives 5.
        const unsigned long columns_allocation = ctx_.node_count < ctx_.node_capacity ? 4 : 5;
        nolva_render_column column{};
        nolva_render_node n{};
        n.id = const_cast<char *>(id.c_str());
        n.schema = const_cast<char *>("s0");
        n.columns = &column;
        n.column_count = 1;
        n.x = x;
        n.y = y;
        // Only the columns allocation is made to fail, so the node keeps its id, name, x and y but
        // gets no schema. The add's return value is ignored because this add is expected to fail.
        failalloc::Guard guard;
        failalloc::fail_nth(columns_allocation);
        nolva_render_add_node(&ctx_, &n);
        // disarm reports whether the armed failure was reached. The error message then confirms
        // that the columns allocation was the one that failed.
        ASSERT_TRUE(failalloc::disarm());
        ASSERT_STREQ(ctx_.error_message, "OOM: columns");
    }

    void edge(const std::string &from, const std::string &to) {
        nolva_render_edge e{};
        e.from_id = const_cast<char *>(from.c_str());
        e.to_id = const_cast<char *>(to.c_str());
        ASSERT_EQ(nolva_render_add_edge(&ctx_, &e), 1);
    }

private:
    nolva_render_ctx ctx_;
};

std::string name(const char *prefix, uint32_t i) {
    std::string s = prefix;
    s += std::to_string(i);
    return s;
}

// Tables t0 .. t(n-1) spread over `schemas` schemas with varied sizes, and
// `edges` foreign keys between them from a fixed pseudo-random sequence.
void populate(Graph &g, uint32_t n, uint32_t schemas, uint32_t edges) {
    // The seed is fixed, so two graphs built with the same arguments are identical; every
    // comparison between two contexts relies on this. Each draw is a linear congruential step,
    // reduced from its high bits modulo bound, so bound must be nonzero.
    uint64_t state = 0x9e3779b97f4a7c15u;
    auto next = [&state](uint32_t bound) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<uint32_t>((state >> 33) % bound);
    };
    for (uint32_t i = 0; i < n; ++i) {
        // For about one table in four the row count is 0, and the rest draw from 0 to 4999999.
        g.table(name("t", i), name("s", next(schemas)), next(4) == 0 ? 0 : next(5000000));
    }
    // Both ends are drawn from existing ids, so each edge resolves when it is added. Edges may
    // repeat, and may join a table to itself.
    for (uint32_t e = 0; e < edges; ++e) g.edge(name("t", next(n)), name("t", next(n)));
}

// Starts from the defaults of a freshly initialised context and overrides only rings and the
// canvas size.
nolva_render_options options(bool rings, uint32_t width = 512, uint32_t height = 512) {
    nolva_render_ctx tmp;
    nolva_render_init(&tmp, nullptr);
    nolva_render_options o = tmp.options;
    o.show_schema_rings = rings;
    o.width = width;
    o.height = height;
    return o;
}

struct Positions {
    std::vector<double> x, y;
    // The defaulted == compares the doubles by value, so NaN never matches and 0.0 equals -0.0,
    // unlike same_bits.
    bool operator==(const Positions &) const = default;
};

Positions positions(const nolva_render_ctx *ctx) {
    Positions p;
    for (uint32_t i = 0; i < ctx->node_count; ++i) {
        p.x.push_back(ctx->nodes[i].x);
        p.y.push_back(ctx->nodes[i].y);
    }
    return p;
}

// Bit patterns, so that NaNs and signed zeros compare too.
bool same_bits(const nolva_render_ctx *a, const nolva_render_ctx *b) {
    if (a->node_count != b->node_count || a->schema_count != b->schema_count) return false;
    for (uint32_t i = 0; i < a->node_count; ++i) {
        if (std::memcmp(&a->nodes[i].x, &b->nodes[i].x, sizeof(double)) != 0 ||
            std::memcmp(&a->nodes[i].y, &b->nodes[i].y, sizeof(double)) != 0) {
            return false;
        }
    }
    for (uint32_t s = 0; s < a->schema_count; ++s) {
        const nolva_render_schema &p = a->schemas[s];
        const nolva_render_schema &q = b->schemas[s];
        if (std::memcmp(&p.cx, &q.cx, sizeof(double)) != 0 ||
            std::memcmp(&p.cy, &q.cy, sizeof(double)) != 0 ||
            std::memcmp(&p.ring_radius, &q.ring_radius, sizeof(double)) != 0) {
            return false;
        }
    }
    // The canvas is compared too, because the ring layout may enlarge it and the force layout must
    // restore it.
    return a->options.width == b->options.width && a->options.height == b->options.height;
}

// ---------------------------------------------------------------------------
// The model as its formulas are written, step by step, around the plain
// scalar pair loop. The library's kernels must agree with it to 1e-6
// relative.
void reference_layout(nolva_render_ctx *ctx, uint32_t iterations, double temperature,
                      double cooling) {
    // These clamps match the corrections that ArgumentsAreCorrected expects: iterations between 1
    // and 10000, temperature above 0, and cooling strictly between 0 and 1.
    if (iterations > 10000) iterations = 10000;
    if (iterations == 0) iterations = 1;
    if (temperature <= 0) temperature = 0.5;
    if (cooling <= 0) cooling = 0.9;
    if (cooling >= 1) cooling = 0.999;
    const uint32_t n = ctx->node_count;
    if (n == 0) return;
    // Five tables or fewer get the ring layout alone, enlarged canvas included.
    if (n <= 5) {
        nolva_render_compute_layout(ctx);
        return;
    }
    // The canvas requested before the ring layout runs; a width or height of 0 means 512.
    const double w0 = ctx->options.width ? ctx->options.width : 512;
    const double h0 = ctx->options.height ? ctx->options.height : 512;
    nolva_render_compute_layout(ctx);
    const double w1 = ctx->options.width;
    const double h1 = ctx->options.height;
    nolva_render_node *nodes = ctx->nodes;
    // Fits the ring layout back into the requested canvas by a uniform scale about the centre. For
    // example, w0 = h0 = 512 and a ring canvas of 1024x768 give s = min(0.5, 0.667) = 0.5, so a
    // node at (1024, 384) moves to (512, 256).
    if (w1 != w0 || h1 != h0) {
        const double s = std::min(w1 != 0 ? w0 / w1 : 1, h1 != 0 ? h0 / h1 : 1);
        for (uint32_t i = 0; i < n; ++i) {
            nodes[i].x = w0 / 2 + s * (nodes[i].x - w1 / 2);
            nodes[i].y = h0 / 2 + s * (nodes[i].y - h1 / 2);
        }
        ctx->options.width = static_cast<uint32_t>(w0);
        ctx->options.height = static_cast<uint32_t>(h0);
    }
    // k is the square root of the area per table; 512x512 with 16 tables gives k = 128. kp
    // replaces k by 1 when k is at most 1e-6, so the attraction never divides by a near-zero
    // value.
    const double k = std::sqrt(w0 * h0 / n);
    const double kp = k > 1e-6 ? k : 1;
    // The largest step starts as temperature times 0.85 times half the shorter side. With 0.5 on a
    // 512 canvas that is 0.5 × 0.85 × 256 = 108.8 pixels.
    double t = temperature * 0.85 * std::min(w0, h0) / 2;
    std::vector<double> x(n), y(n), disp_x(n), disp_y(n), schema(n);
    for (uint32_t i = 0; i < n; ++i) {
        x[i] = nodes[i].x;
        y[i] = nodes[i].y;
        // A negative schema index becomes NaN, which compares equal to nothing, not even itself.
        schema[i] = nodes[i].schema_index >= 0 ? nodes[i].schema_index : std::nan("");
    }
    // The order x, y, disp_x, disp_y, schema is the same one PairStepOnEveryGroupShape builds by
    // hand.
    const nr_force_arrays arrays{x.data(), y.data(), disp_x.data(), disp_y.data(), schema.data()};
    for (uint32_t it = 0; it < iterations; ++it) {
        std::fill(disp_x.begin(), disp_x.end(), 0.0);
        std::fill(disp_y.begin(), disp_y.end(), 0.0);
        nr_force_pairs_reference(arrays, n, k, kp);
        for (uint32_t e = 0; e < ctx->edge_count; ++e) {
            const int32_t a = ctx->edges[e].from_index;
            const int32_t b = ctx->edges[e].to_index;
            // Ends that are unresolved (negative) or out of range are skipped. Ends closer than
            // 1e-6, self-edges included, are skipped too, which avoids dividing by d = 0.
            if (a < 0 || b < 0 || a >= static_cast<int32_t>(n) || b >= static_cast<int32_t>(n)) continue;
            const double dx = x[a] - x[b];
            const double dy = y[a] - y[b];
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d < 1e-6) continue;
            // Attraction grows with the square of the length and pulls both ends toward each
            // other. With kp = 128 and d = 256, f = 512.
            const double f = d * d / kp;
            disp_x[a] -= f * dx / d;
            disp_y[a] -= f * dy / d;
            disp_x[b] += f * dx / d;
            disp_y[b] += f * dy / d;
        }
        for (uint32_t i = 0; i < n; ++i) {
            const double gx = w0 / 2 - x[i];
            const double gy = h0 / 2 - y[i];
            // Gravity pulls each table 1% of its offset toward the centre, except within one pixel
            // of it. A table half a pixel away has sqrt(0.25) = 0.5, which is not above 1, so it
            // is not pulled.
            if (std::sqrt(gx * gx + gy * gy) > 1) {
                disp_x[i] += 0.01 * gx;
                disp_y[i] += 0.01 * gy;
            }
        }
        for (uint32_t i = 0; i < n; ++i) {
            const double m = std::sqrt(disp_x[i] * disp_x[i] + disp_y[i] * disp_y[i]);
            // Each table moves along its displacement, capped at the temperature. A displacement
            // of 1e-6 or less moves nothing and so avoids a division by m.
            if (m > 1e-6) {
                x[i] += disp_x[i] / m * std::min(m, t);
                y[i] += disp_y[i] / m * std::min(m, t);
            }
            // The margin is the radius plus 14, or 30 for a table with radius 0.
            const double margin = nodes[i].radius > 0 ? nodes[i].radius + 14 : 30;
            // When the canvas is narrower than two margins, the first test wins. With w0 = 20 and
            // margin 30, x = 5 becomes 30 and x = 40 becomes -10.
            x[i] = x[i] < margin ? margin : x[i] > w0 - margin ? w0 - margin : x[i];
            y[i] = y[i] < margin ? margin : y[i] > h0 - margin ? h0 - margin : y[i];
        }
        // The temperature cools geometrically but never below 0.25. A start of 0.001 on 512 gives
        // 0.2176 for the first iteration, then max(0.1088, 0.25) = 0.25.
        t = std::max(t * cooling, 0.25);
    }
    for (uint32_t i = 0; i < n; ++i) {
        nodes[i].x = x[i];
        nodes[i].y = y[i];
    }
    // Each schema's ring is recentred on its members' mean, with radius spread + largest radius +
    // 28, clamped to [sr, sr + 220]. For example, sr 180, spread 100 and radius 20 give 148, which
    // is raised to 180. An empty schema keeps the ring layout's values.
    const double sr = ctx->options.schema_radius;
    for (uint32_t s = 0; s < ctx->schema_count; ++s) {
        nolva_render_schema &sc = ctx->schemas[s];
        if (sc.member_count == 0) continue;
        double cx = 0, cy = 0, spread = 0, maxr = 0;
        for (uint32_t j = 0; j < sc.member_count; ++j) {
            cx += nodes[sc.member_indices[j]].x;
            cy += nodes[sc.member_indices[j]].y;
        }
        cx /= sc.member_count;
        cy /= sc.member_count;
        for (uint32_t j = 0; j < sc.member_count; ++j) {
            const nolva_render_node &node = nodes[sc.member_indices[j]];
            spread = std::max(spread, std::hypot(node.x - cx, node.y - cy));
            maxr = std::max(maxr, node.radius);
        }
        sc.cx = cx;
        sc.cy = cy;
        sc.ring_radius = std::min(std::max(spread + maxr + 28, sr), sr + 220);
    }
}

// The tolerance is relative, 1e-6 of the wanted value, and becomes absolute 1e-6 when |want| is
// below 1.
void expect_close(double got, double want, const char *what, uint32_t index) {
    EXPECT_LE(std::fabs(got - want), 1e-6 * std::max(1.0, std::fabs(want)))
        << what << " " << index << ": " << got << " vs " << want;
}

// ---------------------------------------------------------------------------
// Graphs that the agreement and variant tests run on.
struct Case {
    const char *label;
    uint32_t width, height;
    bool rings;
    uint32_t tables, schemas, edges;
    bool coincident;  // add two schema-less tables at one position
    bool unschema;    // give two tables a negative schema index
    bool near_centre; // a schema-less table half a pixel from the centre
};

// The cases cover six tables (the smallest count that runs the model), a single schema, a
// non-square canvas, coincident tables, unschema'd tables, the centre's dead zone, a canvas
// smaller than the margins, and a hundred tables.
const Case kCases[] = {
    {"six tables, spread out", 512, 512, true, 6, 2, 4, false, false, false},
    {"one schema, fixed canvas", 512, 512, false, 9, 1, 12, false, false, false},
    {"odd sizes, wide canvas", 1200, 500, true, 37, 4, 50, false, false, false},
    {"coincident tables", 800, 800, true, 15, 3, 20, true, false, false},
    {"negative schema index", 700, 600, false, 23, 5, 30, false, true, false},
    {"inside the centre's dead zone", 700, 600, false, 9, 2, 8, false, false, true},
    {"canvas narrower than the margins", 20, 20, false, 13, 2, 10, false, false, false},
    {"a hundred tables", 2000, 1500, true, 100, 7, 140, true, false, false},
};

// The schema-less tables are added after populate, so they take the indices after the t tables.
// The unschema step changes only the node's index and leaves the schema's member list as
// registered.
void build(Graph &g, const Case &c) {
    populate(g, c.tables, c.schemas, c.edges);
    if (c.coincident) {
        g.schemaless_table("lost_a", 100, 120);
        g.schemaless_table("lost_b", 100, 120);
        g.edge("lost_a", "t0");
    }
    // Half a pixel right of the centre, inside the one-pixel zone where gravity does not act.
    if (c.near_centre) g.schemaless_table("centre", c.width / 2.0 + 0.5, c.height / 2.0);
    if (c.unschema) {
        g->nodes[1].schema_index = -1;
        g->nodes[2].schema_index = -1;
    }
}

// portable is tried first, so PairStepOnEveryGroupShape records its baseline before any vector
// kernel is compared against it.
std::vector<nr_force_kernel> supported_kernels() {
    std::vector<nr_force_kernel> out;
    for (nr_force_kernel k :
         {nr_force_kernel::portable, nr_force_kernel::avx2, nr_force_kernel::avx512}) {
        if (nr_force_kernel_supported(k)) out.push_back(k);
    }
    return out;
}

const char *kernel_name(nr_force_kernel k) {
    switch (k) {
        case nr_force_kernel::portable: return "portable";
        case nr_force_kernel::avx2: return "avx2";
        case nr_force_kernel::avx512: return "avx512";
    }
    // Reached only for a value outside the three named kernels.
    return "?";
}

// ---------------------------------------------------------------------------

TEST(ForceLayout, NullAndEmptyContextsAreLeftAlone) {
    // A null context must simply return. An empty context must be left byte-for-byte unchanged, so
    // the ring layout must not run on it either.
    nolva_render_compute_layout_force(nullptr, 10, 0.5, 0.9);
    Graph g;
    nolva_render_ctx before;
    std::memcpy(&before, g.get(), sizeof before);
    nolva_render_compute_layout_force(g.get(), 10, 0.5, 0.9);
    EXPECT_EQ(std::memcmp(&before, g.get(), sizeof before), 0);
}

TEST(ForceLayout, FiveTablesKeepTheRingLayoutSixRunTheModel) {
    // One and five tables must reproduce the ring layout exactly. Six must run the model and hand
    // back the original 512 canvas. With one table, every edge joins t0 to itself.
    for (uint32_t n : {1u, 5u, 6u}) {
        SCOPED_TRACE(std::to_string(n) + " tables");
        Graph force, ring;
        populate(force, n, 2, 3);
        populate(ring, n, 2, 3);
        nolva_render_compute_layout_force(force.get(), 50, 0.5, 0.9);
        nolva_render_compute_layout(ring.get());
        // This precondition makes the canvas comparison meaningful: the ring layout really does
        // change it.
        ASSERT_GT(ring->options.width, 512u);  // the spread-out mode enlarges it
        if (n <= 5) {
            EXPECT_TRUE(same_bits(force.get(), ring.get()));  // enlarged canvas included
        } else {
            EXPECT_EQ(force->options.width, 512u);
            EXPECT_EQ(force->options.height, 512u);
            EXPECT_NE(positions(force.get()), positions(ring.get()));
        }
    }
}

TEST(ForceLayout, ArgumentsAreCorrected) {
    struct Row {
        uint32_t iterations;
        double temperature, cooling;
        uint32_t same_iterations;
        double same_temperature, same_cooling;
    };
    const Row rows[] = {
        {0, 0.5, 0.9, 1, 0.5, 0.9},          // 0 iterations run one
        {20000, 0.5, 0.9, 10000, 0.5, 0.9},  // capped at 10000
        {8, 0, 0.9, 8, 0.5, 0.9},            // temperature <= 0 becomes 0.5
        {8, -3, 0.9, 8, 0.5, 0.9},
        {8, 0.7, 0, 8, 0.7, 0.9},            // cooling <= 0 becomes 0.9
        {8, 0.7, -1, 8, 0.7, 0.9},
        {8, 0.7, 1, 8, 0.7, 0.999},          // cooling >= 1 becomes 0.999
        {8, 0.7, 7.5, 8, 0.7, 0.999},
    };
    // Each row runs the raw arguments and their corrected values on identical graphs; equal bits
    // show the correction is applied.
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.iterations) + " " + std::to_string(r.temperature) + " " +
                     std::to_string(r.cooling));
        Graph a, b;
        populate(a, 7, 2, 5);
        populate(b, 7, 2, 5);
        nolva_render_compute_layout_force(a.get(), r.iterations, r.temperature, r.cooling);
        nolva_render_compute_layout_force(b.get(), r.same_iterations, r.same_temperature,
                                          r.same_cooling);
        EXPECT_TRUE(same_bits(a.get(), b.get()));
    }
    // ... and the corrected values matter: one iteration is not two.
    Graph one, two;
    populate(one, 7, 2, 5);
    populate(two, 7, 2, 5);
    nolva_render_compute_layout_force(one.get(), 1, 0.5, 0.9);
    nolva_render_compute_layout_force(two.get(), 2, 0.5, 0.9);
    // Without this check, a correction that ignored its argument would pass the rows above.
    EXPECT_NE(positions(one.get()), positions(two.get()));
}

TEST(ForceLayout, CanvasIsRestoredAndTablesStayInsideTheMargins) {
    struct Row { bool rings; uint32_t width, height; uint32_t tables; };
    const Row rows[] = {
        {true, 512, 512, 40},     // the ring layout enlarges the canvas first
        {true, 900, 300, 60},     // wide and low
        {false, 300, 700, 25},    // fixed canvas, narrow and high
        {true, 4000, 4000, 12},   // roomy: the ring layout leaves it alone
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.width) + "x" + std::to_string(r.height));
        nolva_render_options o = options(r.rings, r.width, r.height);
        Graph g(&o);
        populate(g, r.tables, 4, r.tables);
        nolva_render_compute_layout_force(g.get(), 60, 0.5, 0.9);
        EXPECT_EQ(g->options.width, r.width);
        EXPECT_EQ(g->options.height, r.height);
        for (uint32_t i = 0; i < g->node_count; ++i) {
            const nolva_render_node &node = g->nodes[i];
            // A table of radius 0 is kept 30 from the edge, which still passes this radius + 14
            // bound.
            const double margin = node.radius + 14;
            EXPECT_GE(node.x, margin) << i;
            EXPECT_LE(node.x, r.width - margin) << i;
            EXPECT_GE(node.y, margin) << i;
            EXPECT_LE(node.y, r.height - margin) << i;
        }
    }
}

TEST(ForceLayout, CoincidentTablesArePushedApart) {
    Graph g;
    populate(g, 5, 1, 0);
    g.schemaless_table("a", 200, 300);
    g.schemaless_table("b", 200, 300);
    // The two tables start at one point. After a single iteration they must be finite and more
    // than a pixel apart, so a zero distance must not produce NaN.
    nolva_render_compute_layout_force(g.get(), 1, 0.5, 0.9);
    const nolva_render_node &a = g->nodes[5];
    const nolva_render_node &b = g->nodes[6];
    ASSERT_TRUE(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y));
    EXPECT_GT(std::hypot(a.x - b.x, a.y - b.y), 1.0);
}

TEST(ForceLayout, NoCentrePullWithinOnePixel) {
    // Tables in no schema keep the caller's positions (no ring layout runs)
    // and radius 0 (clamp margin 30). The six outer tables are symmetric
    // about the middle one, which sits half a pixel right of the canvas
    // centre: its forces cancel, and the centre does not pull it.
    nolva_render_options o = options(false);
    Graph g(&o);
    // The middle table sits at x = 256.5, half a pixel right of the centre of the 512 canvas.
    const double cx = 256.5, cy = 256;
    g.schemaless_table("middle", cx, cy);
    // Each offset is mirrored by a b table, so the pair forces on the middle table cancel. The
    // names take node_count at each add, giving a1, b2, a3 and so on.
    const double offsets[][2] = {{100, 0}, {50, 86.5}, {-50, 86.5}};
    for (const auto &d : offsets) {
        g.schemaless_table(name("a", g->node_count), cx + d[0], cy + d[1]);
        g.schemaless_table(name("b", g->node_count), cx - d[0], cy - d[1]);
    }
    ASSERT_EQ(g->schema_count, 0u);
    nolva_render_compute_layout_force(g.get(), 1, 0.5, 0.9);
    // Only rounding in the cancelling sums may move it.
    EXPECT_NEAR(g->nodes[0].x, cx, 1e-9);
    EXPECT_NEAR(g->nodes[0].y, cy, 1e-9);
    // This shows one iteration did run, so the stillness above is not a skipped layout.
    EXPECT_NE(g->nodes[1].x, cx + 100);  // the others did move
}

TEST(ForceLayout, UnresolvedEdgeExertsNoPull) {
    Graph plain, with_unresolved, with_resolved;
    for (Graph *g : {&plain, &with_unresolved, &with_resolved}) populate(*g, 12, 3, 6);
    with_unresolved.edge("t1", "missing");
    with_unresolved.edge("missing", "t2");
    with_unresolved.edge("t3", "t3");  // a table to itself: no pull either
    with_resolved.edge("t1", "t7");
    for (Graph *g : {&plain, &with_unresolved, &with_resolved}) {
        nolva_render_compute_layout_force(g->get(), 30, 0.5, 0.9);
    }
    // Unresolved ends and a self-edge leave every bit unchanged, while one resolved edge changes
    // the result, which shows the comparison is sensitive.
    EXPECT_TRUE(same_bits(plain.get(), with_unresolved.get()));
    EXPECT_FALSE(same_bits(plain.get(), with_resolved.get()));
}

TEST(ForceLayout, SchemaRingsFollowTheTablesWithinBounds) {
    struct Row { uint32_t side; double schema_radius; uint32_t tables; double want; };
    // The expected radii are the clamp bounds: sr itself when members crowd a 120-pixel canvas,
    // and 40 + 220 = 260 when they spread over a 6000-pixel one.
    const Row rows[] = {
        {120, 180, 8, 180},    // members huddle in a small canvas: the lower bound
        {6000, 40, 8, 260},    // members spread over a huge canvas: the upper bound
    };
    for (const Row &r : rows) {
        nolva_render_options o = options(false, r.side, r.side);
        o.schema_radius = r.schema_radius;
        Graph g(&o);
        populate(g, r.tables, 1, 0);
        nolva_render_compute_layout_force(g.get(), 40, 0.5, 0.9);
        EXPECT_EQ(g->schemas[0].ring_radius, r.want);
    }
    // In between, the ring is the spread plus the largest radius plus 28,
    // centred on the members' mean.
    nolva_render_options o = options(true, 1500, 1500);
    Graph g(&o);
    populate(g, 60, 6, 40);
    nolva_render_compute_layout_force(g.get(), 40, 0.5, 0.9);
    for (uint32_t s = 0; s < g->schema_count; ++s) {
        const nolva_render_schema &schema = g->schemas[s];
        double cx = 0, cy = 0, spread = 0, maxr = 0;
        for (uint32_t j = 0; j < schema.member_count; ++j) {
            // Dividing each term before summing rounds differently from the layout's
            // sum-then-divide, hence the 1e-9 tolerances.
            cx += g->nodes[schema.member_indices[j]].x / schema.member_count;
            cy += g->nodes[schema.member_indices[j]].y / schema.member_count;
        }
        for (uint32_t j = 0; j < schema.member_count; ++j) {
            const nolva_render_node &node = g->nodes[schema.member_indices[j]];
            spread = std::max(spread, std::hypot(node.x - cx, node.y - cy));
            maxr = std::max(maxr, node.radius);
        }
        EXPECT_NEAR(schema.cx, cx, 1e-9);
        EXPECT_NEAR(schema.cy, cy, 1e-9);
        EXPECT_NEAR(schema.ring_radius, std::clamp(spread + maxr + 28, 180.0, 400.0), 1e-9);
    }
}

TEST(ForceLayout, RepeatedCallsGiveIdenticalPositions) {
    Graph a, b;
    populate(a, 50, 5, 70);
    populate(b, 50, 5, 70);
    nolva_render_compute_layout_force(a.get(), 25, 0.5, 0.9);
    nolva_render_compute_layout_force(b.get(), 25, 0.5, 0.9);
    EXPECT_TRUE(same_bits(a.get(), b.get()));
    // A second run on the same context starts again from the ring layout.
    nolva_render_compute_layout_force(a.get(), 25, 0.5, 0.9);
    EXPECT_TRUE(same_bits(a.get(), b.get()));
}

TEST(ForceLayout, AllocationFailureLeavesTheFittedRingLayout) {
    Graph g, ring;
    populate(g, 20, 3, 10);
    populate(ring, 20, 3, 10);
    nolva_render_compute_layout(ring.get());
    const double w1 = ring->options.width, h1 = ring->options.height;
    ASSERT_GT(w1, 512);

    failalloc::Guard guard;
    // The first allocation in the force layout is its displacement storage, so the model never
    // runs.
    failalloc::fail_nth(1);
    nolva_render_compute_layout_force(g.get(), 10, 0.5, 0.9);
    ASSERT_TRUE(failalloc::disarm());

    EXPECT_TRUE(g->has_error);
    EXPECT_STREQ(g->error_message, "force layout: displacement allocation failed");
    // Even on failure the canvas is restored and the ring layout is fitted into it. For example,
    // w1 1024 and h1 768 give s = 0.5.
    EXPECT_EQ(g->options.width, 512u);
    EXPECT_EQ(g->options.height, 512u);
    const double s = std::min(512 / w1, 512 / h1);
    for (uint32_t i = 0; i < g->node_count; ++i) {
        EXPECT_DOUBLE_EQ(g->nodes[i].x, 256 + s * (ring->nodes[i].x - w1 / 2)) << i;
        EXPECT_DOUBLE_EQ(g->nodes[i].y, 256 + s * (ring->nodes[i].y - h1 / 2)) << i;
        EXPECT_EQ(g->nodes[i].radius, ring->nodes[i].radius) << i;
    }
    // The schemas keep the ring layout's centres and radii; only the nodes were fitted.
    for (uint32_t k = 0; k < g->schema_count; ++k) {  // the ring layout's, before the fit
        EXPECT_EQ(g->schemas[k].cx, ring->schemas[k].cx);
        EXPECT_EQ(g->schemas[k].cy, ring->schemas[k].cy);
        EXPECT_EQ(g->schemas[k].ring_radius, ring->schemas[k].ring_radius);
    }
    // One allocation per call: with it available the layout completes.
    failalloc::fail_nth(2);
    nolva_render_compute_layout_force(ring.get(), 10, 0.5, 0.9);
    EXPECT_FALSE(failalloc::disarm());
}

TEST(ForceLayout, CloseThresholdMatchesTheDistanceTest) {
    // s < nr_force_close_sq exactly when sqrt(s) < 1e-6.
    EXPECT_GE(std::sqrt(nr_force_close_sq), 1e-6);
    EXPECT_LT(std::sqrt(std::nextafter(nr_force_close_sq, 0.0)), 1e-6);
}

TEST(ForceLayout, EveryKernelAgreesWithTheScalarFormulas) {
    // The usual start, and a start below the lowest temperature that cools fast.
    const double runs[][2] = {{0.5, 0.9}, {0.001, 0.5}};
    for (const Case &c : kCases) {
        for (const auto &run : runs) {
            const nolva_render_options o = options(c.rings, c.width, c.height);
            Graph ref(&o);
            build(ref, c);
            // The reference gets the same canvas, graph, iterations and settings as each kernel
            // run. Only ten iterations are run, so rounding differences stay within the 1e-6
            // tolerance.
            reference_layout(ref.get(), 10, run[0], run[1]);
            for (nr_force_kernel kernel : supported_kernels()) {
                SCOPED_TRACE(std::string(c.label) + ", " + kernel_name(kernel) + ", t " +
                             std::to_string(run[0]));
                Graph g(&o);
                build(g, c);
                nr_compute_layout_force_with(g.get(), 10, run[0], run[1], kernel);
                ASSERT_EQ(g->node_count, ref->node_count);
                for (uint32_t i = 0; i < g->node_count; ++i) {
                    expect_close(g->nodes[i].x, ref->nodes[i].x, "x", i);
                    expect_close(g->nodes[i].y, ref->nodes[i].y, "y", i);
                }
                for (uint32_t s = 0; s < g->schema_count; ++s) {
                    expect_close(g->schemas[s].cx, ref->schemas[s].cx, "cx", s);
                    expect_close(g->schemas[s].cy, ref->schemas[s].cy, "cy", s);
                    expect_close(g->schemas[s].ring_radius, ref->schemas[s].ring_radius, "ring", s);
                }
            }
        }
    }
}

TEST(ForceLayout, VectorKernelsMatchThePortableOneBitForBit) {
    const std::vector<nr_force_kernel> kernels = supported_kernels();
    // With only the portable kernel there is nothing to compare.
    if (kernels.size() < 2) GTEST_SKIP() << "this CPU runs only the portable kernel";
    for (const Case &c : kCases) {
        nolva_render_options o = options(c.rings, c.width, c.height);
        Graph portable(&o);
        build(portable, c);
        // Two hundred iterations amplify any bit of difference, so equality over this run shows
        // that every kernel does the same arithmetic.
        nr_compute_layout_force_with(portable.get(), 200, 0.5, 0.9, nr_force_kernel::portable);
        for (nr_force_kernel kernel : kernels) {
            SCOPED_TRACE(std::string(c.label) + ", " + kernel_name(kernel));
            Graph g(&o);
            build(g, c);
            nr_compute_layout_force_with(g.get(), 200, 0.5, 0.9, kernel);
            EXPECT_TRUE(same_bits(g.get(), portable.get()));
        }
    }
}

// The pair step alone, on arrays with coincident nodes, negative schemas and
// every count of nodes from 0 to 40 (all head and tail shapes of a lane
// group): displacements bit-identical across kernels and close to the plain
// formulas.
TEST(ForceLayout, PairStepOnEveryGroupShape) {
    // Every count from 0 to 40 is tried, so every way n can fall relative to a lane group is
    // exercised.
    const double k = 35.1;
    for (uint32_t n = 0; n <= 40; ++n) {
        // nr_force_padded gives the slot count per array for n nodes, and the extra slots are
        // padding.
        const size_t slots = nr_force_padded(n);
        // Five arrays of `slots` doubles in one block: x, y, disp_x, disp_y, schema.
        auto make = [&] {
            std::vector<double> block(5 * slots, 0.0);
            for (uint32_t i = 0; i < n; ++i) {
                // x repeats every 7 nodes and y every 5, so nodes i and i + 35 coincide; with n up
                // to 40, pairs such as 0 and 35 exercise the zero-distance rule.
                block[i] = 10.0 * (i % 7);         // repeats: coincident pairs
                block[slots + i] = 3.0 * (i % 5);
                // Every fourth node has no schema (NaN); the rest cycle through schemas 0, 1 and
                // 2.
                block[4 * slots + i] = i % 4 == 3 ? std::nan("") : static_cast<double>(i % 3);
            }
            // Padding slots keep zero positions and a NaN schema.
            for (size_t i = n; i < slots; ++i) block[4 * slots + i] = std::nan("");
            return block;
        };
        auto arrays = [&](std::vector<double> &block) {
            double *b = block.data();
            return nr_force_arrays{b, b + slots, b + 2 * slots, b + 3 * slots, b + 4 * slots};
        };
        std::vector<double> want = make();
        // The reference takes k and kp directly, while the kernel receives its constants already
        // derived from k.
        nr_force_pairs_reference(arrays(want), n, k, k);
        std::vector<double> portable;
        for (nr_force_kernel kernel : supported_kernels()) {
            SCOPED_TRACE(std::string(kernel_name(kernel)) + ", n " + std::to_string(n));
            std::vector<double> got = make();
            nr_force_pairs(kernel, arrays(got), n, k * k, 0.15 / k);
            // Only the displacement arrays are checked against the formulas, since those are what
            // the pair step computes.
            for (size_t i = 2 * slots; i < 4 * slots; ++i) {
                EXPECT_NEAR(got[i], want[i], 1e-9 * std::max(1.0, std::fabs(want[i]))) << i;
            }
            if (kernel == nr_force_kernel::portable) {
                portable = got;
            } else if (n > 0) {
                // The whole block is compared, positions and padding included, so a kernel that
                // wrote outside its displacements would show up.
                EXPECT_EQ(std::memcmp(got.data(), portable.data(), got.size() * sizeof(double)), 0);
            }
        }
    }
}

}  // namespace
