// The render context: option rules, storage, schema registration, edge
// resolution, the error slot and allocation failures.
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "nolva_render.h"
#include "support/failalloc.h"

namespace {

// Builds a node with only id and schema set and every other field zeroed; the casts only drop
// const for the C struct fields, and add_node copies the strings, so literals are fine.
nolva_render_node table(const char *id, const char *schema) {
    nolva_render_node n{};
    n.id = const_cast<char *>(id);
    n.schema = const_cast<char *>(schema);
    return n;
}

// Same for edges: on_delete, from_column and inferred stay null or zero unless a test sets them.
nolva_render_edge fk(const char *from, const char *to) {
    nolva_render_edge e{};
    e.from_id = const_cast<char *>(from);
    e.to_id = const_cast<char *>(to);
    return e;
}

// Inits on construction and disposes on destruction, so a fatal ASSERT that returns early still
// frees the context; a null options pointer gives the defaults.
struct Ctx {
    nolva_render_ctx ctx;
    explicit Ctx(const nolva_render_options *o = nullptr) { nolva_render_init(&ctx, o); }
    ~Ctx() { nolva_render_dispose(&ctx); }
    nolva_render_ctx *operator->() { return &ctx; }
    nolva_render_ctx *get() { return &ctx; }
};

// With null options every boolean is on and the opacity is 0.32.
TEST(RenderInit, DefaultsWithoutOptions) {
    Ctx c;
    const nolva_render_options &o = c->options;
    EXPECT_EQ(o.width, 512u);
    EXPECT_EQ(o.height, 512u);
    EXPECT_STREQ(o.profile, "network");
    EXPECT_EQ(o.min_node_radius, 8);
    EXPECT_EQ(o.max_node_radius, 32);
    EXPECT_EQ(o.reference_rows, 1000000);
    EXPECT_TRUE(o.emit_data_attributes && o.emit_titles && o.show_columns && o.show_schema_rings);
    EXPECT_EQ(o.macro_ring_opacity, 0.32);
    EXPECT_STREQ(o.macro_ring_dasharray, "");
    EXPECT_EQ(o.orbit_radius, 450);
    EXPECT_EQ(o.schema_radius, 180);
    EXPECT_STREQ(o.schema_label_font, "11px monospace");
    EXPECT_STREQ(o.hash_font, "9px monospace");
    EXPECT_STREQ(o.core_label, "database");
    EXPECT_STREQ(o.core_sublabel, "nolva core");
    EXPECT_FALSE(c->has_error);
    EXPECT_STREQ(c->error_message, "");
    EXPECT_EQ(c->nodes, nullptr);
    EXPECT_EQ(c->node_count, 0u);
}

// A zeroed struct is not the same as null: zero numbers and null strings fall back to defaults,
// but zero booleans stay off and an opacity of 0 is kept.
TEST(RenderInit, ZeroOptionsKeepBooleansOffAndOpacityZero) {
    nolva_render_options zero{};
    Ctx c(&zero);
    const nolva_render_options &o = c->options;
    EXPECT_EQ(o.width, 512u);
    EXPECT_EQ(o.height, 512u);
    EXPECT_STREQ(o.profile, "network");
    EXPECT_EQ(o.min_node_radius, 8);
    EXPECT_EQ(o.max_node_radius, 32);
    EXPECT_EQ(o.reference_rows, 1000000);
    EXPECT_FALSE(o.emit_data_attributes || o.emit_titles || o.show_columns || o.show_schema_rings);
    EXPECT_EQ(o.macro_ring_opacity, 0);
    EXPECT_STREQ(o.macro_ring_dasharray, "");
    EXPECT_EQ(o.orbit_radius, 450);
    EXPECT_EQ(o.schema_radius, 180);
    EXPECT_STREQ(o.core_label, "database");
}

TEST(RenderInit, RadiusRules) {
    struct Case { double min_in, max_in, min_out, max_out; };
    const Case cases[] = {
        {50, 40, 50, 32},  // max below min becomes 32, still below the minimum
        {-3, 5, 8, 32},    // min corrected to 8 first, then compared
        {4, 10, 4, 10},    // valid pair kept
        {8, 8, 8, 8},      // equal is not "greater"
    };
    // Each case starts from a fresh zeroed struct, so only the two radii differ from the defaults.
    for (const Case &k : cases) {
        nolva_render_options o{};
        o.min_node_radius = k.min_in;
        o.max_node_radius = k.max_in;
        Ctx c(&o);
        EXPECT_EQ(c->options.min_node_radius, k.min_out) << k.min_in << "," << k.max_in;
        EXPECT_EQ(c->options.max_node_radius, k.max_out) << k.min_in << "," << k.max_in;
    }
}

// Width 301 is kept, but a negative opacity falls back to 0.32 and a negative reference_rows to
// 1000000; the NaN orbit radius is kept as given.
TEST(RenderInit, CallerValuesAndNaNPassThrough) {
    const char *font = "14px serif";
    nolva_render_options o{};
    o.width = 301;
    o.macro_ring_opacity = -1;
    o.schema_label_font = font;
    o.orbit_radius = std::nan("");
    o.reference_rows = -5;
    Ctx c(&o);
    EXPECT_EQ(c->options.width, 301u);
    EXPECT_EQ(c->options.macro_ring_opacity, 0.32);
    EXPECT_EQ(c->options.schema_label_font, font);  // borrowed, not copied
    EXPECT_TRUE(std::isnan(c->options.orbit_radius));
    EXPECT_EQ(c->options.reference_rows, 1000000);
}

// Strings and columns are copied into the context; schemas are registered in first-seen order, and
// each keeps its member indices in node order.
TEST(RenderGraph, NodesSchemasAndCopies) {
    Ctx c;
    nolva_render_column cols[2] = {};
    std::string col_name = "id";
    cols[0].name = col_name.data();
    cols[0].type = const_cast<char *>("integer");
    cols[0].is_primary_key = true;
    cols[0].distinct_count = 42;
    cols[0].null_fraction = 0.25;
    cols[1].name = nullptr;
    std::string id = "app.users";
    nolva_render_node n = table(id.c_str(), "app");
    n.columns = cols;
    n.column_count = 2;
    n.row_estimate = 1000;
    n.comment = const_cast<char *>("people");
    n.x = 3;
    n.radius = 7;
    EXPECT_EQ(nolva_render_add_node(c.get(), &n), 0);
    // Changing the caller's buffers after the add must not show in the stored node.
    id[0] = 'X';  // the context holds its own copies
    col_name[0] = 'X';
    // Assigning a fresh table() to n drops the columns, comment, x and radius, so nodes 1 and 2
    // carry none of them.
    EXPECT_EQ(nolva_render_add_node(c.get(), &(n = table("x.a", "other"))), 1);
    EXPECT_EQ(nolva_render_add_node(c.get(), &(n = table("app.b", "app"))), 2);

    ASSERT_EQ(c->node_count, 3u);
    // Two schemas: "app" holds nodes 0 and 2, "other" holds node 1.
    ASSERT_EQ(c->schema_count, 2u);
    const nolva_render_node &users = c->nodes[0];
    EXPECT_STREQ(users.id, "app.users");
    EXPECT_STREQ(users.name, "app.users");  // null name -> copy of id
    EXPECT_STREQ(users.comment, "people");
    EXPECT_EQ(users.row_estimate, 1000);
    EXPECT_EQ(users.x, 3);
    EXPECT_EQ(users.radius, 7);
    ASSERT_EQ(users.column_count, 2u);
    EXPECT_STREQ(users.columns[0].name, "id");
    EXPECT_STREQ(users.columns[0].type, "integer");
    EXPECT_TRUE(users.columns[0].is_primary_key);
    EXPECT_EQ(users.columns[0].distinct_count, 42);
    EXPECT_EQ(users.columns[0].null_fraction, 0.25);
    // A column with a null name is stored as it is, not skipped, so column_count stays 2.
    EXPECT_EQ(users.columns[1].name, nullptr);
    EXPECT_EQ(c->nodes[1].comment, nullptr);

    EXPECT_STREQ(c->schemas[0].name, "app");
    ASSERT_EQ(c->schemas[0].member_count, 2u);
    EXPECT_EQ(c->schemas[0].member_indices[0], 0u);
    EXPECT_EQ(c->schemas[0].member_indices[1], 2u);
    EXPECT_STREQ(c->schemas[1].name, "other");
    EXPECT_EQ(c->nodes[1].schema_index, 1);
    EXPECT_EQ(c->nodes[2].schema_index, 0);
}

// A count with a null columns pointer is read as zero columns, without setting the error flag.
TEST(RenderGraph, ColumnCountWithoutColumnsIsNoColumns) {
    Ctx c;
    nolva_render_node n = table("t", "s");
    n.column_count = 3;
    EXPECT_EQ(nolva_render_add_node(c.get(), &n), 0);
    EXPECT_EQ(c->nodes[0].column_count, 0u);
    EXPECT_EQ(c->nodes[0].columns, nullptr);
    EXPECT_FALSE(c->has_error);
}

// With doubling, each count here is one past a power of two, so its array has just grown: 33 nodes
// land at 64, 9 schemas at 16 and 65 edges at 128.
TEST(RenderGraph, ArraysGrowByDoublingFromTheirFirstCapacity) {
    Ctx c;
    char id[16];
    for (int i = 0; i < 33; ++i) {
        std::snprintf(id, sizeof id, "t%d", i);
        char schema[16];
        // i % 9 cycles through s0 to s8, giving exactly 9 distinct schemas.
        std::snprintf(schema, sizeof schema, "s%d", i % 9);
        nolva_render_node n = table(id, schema);
        ASSERT_EQ(nolva_render_add_node(c.get(), &n), i);
    }
    EXPECT_EQ(c->node_capacity, 64u);
    EXPECT_EQ(c->schema_count, 9u);
    EXPECT_EQ(c->schema_capacity, 16u);
    for (int i = 0; i < 65; ++i) {
        nolva_render_edge e = fk("t0", "t1");
        // add_edge returns 1 on success and 0 on failure, not an index; identical edges are all
        // appended.
        ASSERT_EQ(nolva_render_add_edge(c.get(), &e), 1);
    }
    EXPECT_EQ(c->edge_capacity, 128u);
}

// Endpoints are resolved once, when the edge is added: an early edge stays at -1 after its nodes
// appear, a duplicate id resolves to its first node, and unknown ids give -1. None of these cases
// sets the error flag.
TEST(RenderGraph, EdgeResolution) {
    Ctx c;
    nolva_render_edge early = fk("b", "a");
    ASSERT_EQ(nolva_render_add_edge(c.get(), &early), 1);  // before its nodes
    nolva_render_node n = table("a", "s");
    nolva_render_add_node(c.get(), &n);
    nolva_render_add_node(c.get(), &(n = table("b", "s")));
    // The duplicate is still appended as node 2.
    nolva_render_add_node(c.get(), &(n = table("a", "s")));  // duplicate id
    nolva_render_edge e = fk("a", "b");
    e.on_delete = const_cast<char *>("CASCADE");
    e.inferred = 1;
    nolva_render_add_edge(c.get(), &e);
    nolva_render_edge self = fk("a", "a");
    nolva_render_add_edge(c.get(), &self);
    nolva_render_edge loose = fk("zz", "zz");
    nolva_render_add_edge(c.get(), &loose);

    ASSERT_EQ(c->edge_count, 4u);
    EXPECT_EQ(c->edges[0].from_index, -1);  // stays unresolved
    EXPECT_EQ(c->edges[0].to_index, -1);
    EXPECT_EQ(c->edges[1].from_index, 0);   // first of the duplicates
    EXPECT_EQ(c->edges[1].to_index, 1);
    EXPECT_STREQ(c->edges[1].on_delete, "CASCADE");
    EXPECT_EQ(c->edges[1].from_column, nullptr);
    EXPECT_EQ(c->edges[1].inferred, 1);
    // A self edge resolves both ends to the same node.
    EXPECT_EQ(c->edges[2].from_index, c->edges[2].to_index);
    EXPECT_EQ(c->edges[3].from_index, -1);
    EXPECT_EQ(c->edges[3].to_index, -1);
    EXPECT_FALSE(c->has_error);
}

// Each rejected call overwrites the message, and a later success clears neither the flag nor the
// message.
TEST(RenderGraph, RequiredFieldsAndStickyErrorSlot) {
    Ctx c;
    nolva_render_node no_schema = table("t", nullptr);
    // A null schema and a null node both return -1 and append nothing.
    EXPECT_EQ(nolva_render_add_node(c.get(), &no_schema), -1);
    EXPECT_EQ(nolva_render_add_node(c.get(), nullptr), -1);
    EXPECT_TRUE(c->has_error);
    EXPECT_STREQ(c->error_message, "add_node: id and schema are required");
    EXPECT_EQ(c->node_count, 0u);

    nolva_render_edge no_to = fk("a", nullptr);
    // For edges the failure value is 0, matching the 1 returned on success.
    EXPECT_EQ(nolva_render_add_edge(c.get(), &no_to), 0);
    EXPECT_STREQ(c->error_message, "add_edge: from_id and to_id are required");
    EXPECT_EQ(c->edge_count, 0u);

    nolva_render_node ok = table("t", "s");
    EXPECT_EQ(nolva_render_add_node(c.get(), &ok), 0);  // later success keeps the flag
    EXPECT_TRUE(c->has_error);
    EXPECT_STREQ(c->error_message, "add_edge: from_id and to_id are required");
}

// Dispose zeroes the whole struct, so a second dispose finds null pointers and zero counts and
// leaves it all-zero; init then makes the storage usable again.
TEST(RenderGraph, DisposeTwiceAndReinit) {
    nolva_render_ctx ctx;
    nolva_render_init(&ctx, nullptr);
    nolva_render_node n = table("t", "s");
    nolva_render_add_node(&ctx, &n);
    nolva_render_dispose(&ctx);
    nolva_render_ctx zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(std::memcmp(&ctx, &zero, sizeof ctx), 0);
    nolva_render_dispose(&ctx);
    EXPECT_EQ(std::memcmp(&ctx, &zero, sizeof ctx), 0);
    nolva_render_init(&ctx, nullptr);
    EXPECT_EQ(nolva_render_add_node(&ctx, &n), 0);
    nolva_render_dispose(&ctx);
}

// Each allocation of add_node fails in turn: the result, the message and
// what stays behind must match the failure table, and the context must stay
// usable and leak-free.
TEST(RenderAllocFailure, AddNode) {
    nolva_render_column cols[1] = {};
    cols[0].name = const_cast<char *>("id");
    cols[0].type = const_cast<char *>("int");
    // Allocation order for a node of a new schema with one column:
    // node array, id, name, schema, comment(null: none), column array,
    // column name, column type, schema array, schema name, member list.
    struct Expect { unsigned long k; int32_t result; const char *message; uint32_t columns; bool in_schema; };
    // Copy failures of id, name, column name or column type only leave that field null: the result
    // is 0 and no error is set. The others return -1, yet from k=2 on the node stays counted. k=5
    // stops before registration, so the node is no member, while k=4 and k=8 to k=10 surface at
    // registration with the column already copied.
    const Expect table_of_failures[] = {
        {1, -1, "OOM: nodes", 0, false},
        {2, 0, "", 1, true},                           // id copy: left null
        {3, 0, "", 1, true},                           // name copy
        {4, -1, "schema registration failed", 1, false},  // schema copy: cannot register
        {5, -1, "OOM: columns", 0, false},
        {6, 0, "", 1, true},                           // column name copy
        {7, 0, "", 1, true},                           // column type copy
        {8, -1, "schema registration failed", 1, false},  // schema array
        {9, -1, "schema registration failed", 1, false},  // schema name copy
        {10, -1, "schema registration failed", 1, false}, // member list
    };
    for (const Expect &x : table_of_failures) {
        failalloc::Guard guard;
        Ctx c;
        nolva_render_node n = table("a", "s");
        n.columns = cols;
        n.column_count = 1;
        failalloc::fail_nth(x.k);
        const int32_t got = nolva_render_add_node(c.get(), &n);
        const bool hit = failalloc::disarm();
        SCOPED_TRACE("allocation " + std::to_string(x.k));
        EXPECT_TRUE(hit);
        EXPECT_EQ(got, x.result);
        EXPECT_STREQ(c->error_message, x.message);
        EXPECT_EQ(c->has_error, x.result < 0);
        // Only a failed node array leaves nothing appended.
        if (x.k == 1) {
            EXPECT_EQ(c->node_count, 0u);
        } else {
            ASSERT_EQ(c->node_count, 1u);
            EXPECT_EQ(c->nodes[0].column_count, x.columns);
            // schema_index reads 0 in every row, including failed registrations, so membership is
            // checked through the schema's member list instead.
            EXPECT_EQ(c->nodes[0].schema_index, 0);
            // True only when the schema exists and lists exactly one member, this node.
            const bool member = c->schema_count == 1 && c->schemas[0].member_count == 1;
            EXPECT_EQ(member, x.in_schema);
        }
        // The context stays usable after the failure.
        nolva_render_node next = table("b", "s");
        const int32_t next_index = nolva_render_add_node(c.get(), &next);
        // The next add returns the last index whatever the earlier failure left behind.
        EXPECT_EQ(next_index, static_cast<int32_t>(c->node_count) - 1);
        // Layout must run on a node whose id, name or column strings may be null.
        nolva_render_compute_layout(c.get());
    }
    // An 11th allocation is not needed: the table above covers the call.
    Ctx c;
    nolva_render_node n = table("a", "s");
    n.columns = cols;
    n.column_count = 1;
    failalloc::fail_nth(11);
    nolva_render_add_node(c.get(), &n);
    // disarm returns false when the armed failure never fired.
    EXPECT_FALSE(failalloc::disarm());
}

TEST(RenderAllocFailure, KnownSchemaMemberListAndEdges) {
    failalloc::Guard guard;
    Ctx c;
    nolva_render_node a = table("a", "s");
    nolva_render_add_node(c.get(), &a);
    nolva_render_node b = table("b", "s");
    // node array has room: id, name, schema copies, then the member list.
    failalloc::fail_nth(4);
    // With room in the node array, the 4th allocation is the member list of the existing schema.
    EXPECT_EQ(nolva_render_add_node(c.get(), &b), -1);
    ASSERT_TRUE(failalloc::disarm());
    EXPECT_STREQ(c->error_message, "schema registration failed");
    // The node still counts as added though the call returned -1, and the schema keeps only node
    // a.
    EXPECT_EQ(c->node_count, 2u);
    EXPECT_EQ(c->schemas[0].member_count, 1u);

    nolva_render_edge e = fk("a", "b");
    failalloc::fail_nth(1);
    // Failing the edge array growth returns 0, records "OOM: edges" and appends nothing.
    EXPECT_EQ(nolva_render_add_edge(c.get(), &e), 0);
    ASSERT_TRUE(failalloc::disarm());
    EXPECT_STREQ(c->error_message, "OOM: edges");
    EXPECT_EQ(c->edge_count, 0u);

    // A failed string copy of an edge is not a failure. The first add grows
    // the array and then copies from_id; the second has room and copies to_id
    // second.
    for (int i = 0; i < 2; ++i) {
        failalloc::fail_nth(2);
        EXPECT_EQ(nolva_render_add_edge(c.get(), &e), 1);
        ASSERT_TRUE(failalloc::disarm());
    }
    ASSERT_EQ(c->edge_count, 2u);
    EXPECT_EQ(c->edges[0].from_id, nullptr);
    // Resolution uses the caller's id strings, not the stored copies, so a null copy still gets
    // its index.
    EXPECT_EQ(c->edges[0].from_index, 0);  // still resolved from the caller's id
    EXPECT_EQ(c->edges[1].to_id, nullptr);
    EXPECT_EQ(c->edges[1].to_index, 1);
}

}  // namespace
