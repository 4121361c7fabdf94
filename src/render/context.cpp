// The render context: options, node/edge/schema storage and the error slot.
#include <cmath>
#include <cstring>

#include "../common/grow.h"
#include "../common/str.h"
#include "id_index.h"
#include "render_internal.h"

namespace {

// Starting slot counts handed to the growth calls below when the node, edge and schema arrays are
// first allocated.
constexpr uint32_t kFirstNodeSlots = 32;
constexpr uint32_t kFirstEdgeSlots = 64;
constexpr uint32_t kFirstSchemaSlots = 8;

// The context stores these pointers, not copies, so the defaults live in static storage and need
// no freeing in dispose.
constexpr char kDefaultProfile[] = "network";
constexpr char kDefaultDasharray[] = "";
constexpr char kDefaultSchemaLabelFont[] = "11px monospace";
constexpr char kDefaultHashFont[] = "9px monospace";
constexpr char kDefaultCoreLabel[] = "database";
constexpr char kDefaultCoreSublabel[] = "nolva core";

// The record is value-initialised, so every field not set here is zero, false or null; the values
// set match the replacements that sanitize applies.
nolva_render_options default_options() noexcept {
    nolva_render_options o{};
    o.width = 512;
    o.height = 512;
    o.profile = kDefaultProfile;
    o.min_node_radius = 8;
    o.max_node_radius = 32;
    o.reference_rows = 1000000;
    o.emit_data_attributes = true;
    o.emit_titles = true;
    o.show_columns = true;
    o.show_schema_rings = true;
    o.macro_ring_opacity = 0.32;
    o.macro_ring_dasharray = kDefaultDasharray;
    o.orbit_radius = 450;
    o.schema_radius = 180;
    o.schema_label_font = kDefaultSchemaLabelFont;
    o.hash_font = kDefaultHashFont;
    o.core_label = kDefaultCoreLabel;
    o.core_sublabel = kDefaultCoreSublabel;
    return o;
}

// Applies the init rules to a caller's record, in their fixed order. The
// comparisons are written so that a NaN passes every rule unchanged.
void sanitize(nolva_render_options &o) noexcept {
    if (o.width == 0) o.width = 512;
    if (o.height == 0) o.height = 512;
    if (o.profile == nullptr) o.profile = kDefaultProfile;
    // The maximum check runs on the already corrected minimum: min 0 and max 4 become min 8, then
    // 8 > 4 resets max to 32.
    if (o.min_node_radius <= 0) o.min_node_radius = 8;
    if (o.min_node_radius > o.max_node_radius) o.max_node_radius = 32;
    if (o.reference_rows <= 0) o.reference_rows = 1000000;
    if (o.macro_ring_opacity < 0) o.macro_ring_opacity = 0.32;
    if (o.macro_ring_dasharray == nullptr) o.macro_ring_dasharray = kDefaultDasharray;
    if (o.orbit_radius <= 0) o.orbit_radius = 450;
    if (o.schema_radius <= 0) o.schema_radius = 180;
    if (o.schema_label_font == nullptr) o.schema_label_font = kDefaultSchemaLabelFont;
    if (o.hash_font == nullptr) o.hash_font = kDefaultHashFont;
    if (o.core_label == nullptr) o.core_label = kDefaultCoreLabel;
    if (o.core_sublabel == nullptr) o.core_sublabel = kDefaultCoreSublabel;
}

// Copies the caller's columns into `node`. False when the array cannot be
// allocated; a failed string copy only leaves that field null.
bool copy_columns(nolva_render_node *node, const nolva_render_node *src) noexcept {
    // Cleared first so that an empty source, or a failed allocation, leaves a zero-length list
    // that dispose frees without touching anything.
    node->columns = nullptr;
    node->column_count = 0;
    if (src->column_count == 0 || src->columns == nullptr) return true;
    // calloc checks that count times size does not overflow, so a huge column_count fails here
    // instead of allocating a short array.
    auto *cols = static_cast<nolva_render_column *>(
        std::calloc(src->column_count, sizeof(nolva_render_column)));
    if (cols == nullptr) return false;
    for (uint32_t i = 0; i < src->column_count; ++i) {
        const nolva_render_column &in = src->columns[i];
        nolva_render_column &out = cols[i];
        // A null copy is kept and the remaining fields are still filled; dispose frees the null
        // safely.
        out.name = nolva::copy_str(in.name);
        out.type = nolva::copy_str(in.type);
        out.is_primary_key = in.is_primary_key;
        out.is_foreign_key = in.is_foreign_key;
        out.nullable = in.nullable;
        out.distinct_count = in.distinct_count;
        out.null_fraction = in.null_fraction;
    }
    // The count is published only once the array is complete, so dispose never walks a partly
    // built list.
    node->columns = cols;
    node->column_count = src->column_count;
    return true;
}

// Adds node `index` to the schema named by its stored `schema` copy, creating
// the schema on first use. False when any allocation fails; the node then
// stays in no schema. A node whose schema copy could not be made cannot be
// registered, and is reported the same way.
bool register_in_schema(nolva_render_ctx *ctx, uint32_t index) noexcept {
    nolva_render_node *node = &ctx->nodes[index];
    // A null here means the schema copy in add_node failed.
    if (node->schema == nullptr) return false;

    const int32_t found = nr_find_schema(ctx, node->schema);
    // A new schema will take the next free slot, schema_count.
    uint32_t s = found >= 0 ? static_cast<uint32_t>(found) : ctx->schema_count;
    if (found < 0) {
        if (!nolva::grow_for_one(ctx->schemas, ctx->schema_count, ctx->schema_capacity,
                                 kFirstSchemaSlots)) {
            return false;
        }
        // If this copy fails after the array grew, schema_count is not advanced, so the spare slot
        // stays unused and nothing leaks.
        char *name = nolva::copy_str(node->schema);
        if (name == nullptr) return false;
        nolva_render_schema *schema = &ctx->schemas[ctx->schema_count++];
        // Zeroed so member_indices starts null and member_count at 0; realloc on null then behaves
        // as malloc.
        std::memset(schema, 0, sizeof *schema);
        schema->name = name;
    }

    nolva_render_schema *schema = &ctx->schemas[s];
    // The member array grows by exactly one slot per member, so its length always equals
    // member_count; the size is computed in size_t so count + 1 cannot wrap.
    auto *members = static_cast<uint32_t *>(std::realloc(
        schema->member_indices, (static_cast<size_t>(schema->member_count) + 1) * sizeof(uint32_t)));
    if (members == nullptr) return false;
    schema->member_indices = members;
    members[schema->member_count++] = index;
    node->schema_index = static_cast<int32_t>(s);
    return true;
}

}  // namespace

// Later failures write over the same buffer, so the slot holds the most recent message while
// has_error stays set.
void nr_fail(nolva_render_ctx *ctx, const char *message) noexcept {
    ctx->has_error = true;
    nolva::copy_bounded(ctx->error_message, sizeof ctx->error_message, message);
}

extern "C" void nolva_render_init(nolva_render_ctx *ctx, const nolva_render_options *options) {
    if (ctx == nullptr) return;
    // Everything is zeroed, pointers and counts included, so a context that still holds
    // allocations must be disposed first or they are lost.
    std::memset(ctx, 0, sizeof *ctx);
    if (options == nullptr) {
        ctx->options = default_options();
        return;
    }
    // A plain struct copy: the string fields still point at the caller's strings, which must stay
    // valid as long as the context uses them.
    ctx->options = *options;
    sanitize(ctx->options);
}

extern "C" int32_t nolva_render_add_node(nolva_render_ctx *ctx, const nolva_render_node *node) {
    if (ctx == nullptr) return -1;
    // Only id and schema are required; a missing name falls back to the id below.
    if (node == nullptr || node->id == nullptr || node->schema == nullptr) {
        nr_fail(ctx, "add_node: id and schema are required");
        return -1;
    }
    // Indices are returned as int32_t, so the array stops short of 2^31.
    if (ctx->node_count >= static_cast<uint32_t>(INT32_MAX) ||
        !nr_grow_nodes(ctx, kFirstNodeSlots)) {
        nr_fail(ctx, "OOM: nodes");
        return -1;
    }
    // The node is counted before its strings are copied, so a failure later in this call still
    // leaves it in the array even though -1 is returned.
    const uint32_t index = ctx->node_count++;
    nolva_render_node *stored = &ctx->nodes[index];
    // Zeroing makes every field that is not copied, and every failed copy, null or zero, which
    // dispose relies on.
    std::memset(stored, 0, sizeof *stored);

    stored->id = nolva::copy_str(node->id);
    stored->name = nolva::copy_str(node->name != nullptr ? node->name : node->id);
    stored->schema = nolva::copy_str(node->schema);
    stored->comment = nolva::copy_str(node->comment);
    stored->kind = node->kind;
    stored->row_estimate = node->row_estimate;
    stored->size_bytes = node->size_bytes;
    stored->fk_count = node->fk_count;
    stored->index_count = node->index_count;
    stored->x = node->x;
    stored->y = node->y;
    stored->radius = node->radius;

    // A node that was stored but lost its columns or schema membership reports -1 and sets the
    // error, while staying in node_count.
    int32_t result = static_cast<int32_t>(index);
    if (!copy_columns(stored, node)) {
        nr_fail(ctx, "OOM: columns");
        result = -1;
    } else if (!register_in_schema(ctx, index)) {
        nr_fail(ctx, "schema registration failed");
        result = -1;
    }
    // The node is counted whatever happened above, so the lookup tables take
    // it in; their own allocations come last and never fail the call.
    nr_index_catch_up(ctx);
    return result;
}

extern "C" int nolva_render_add_edge(nolva_render_ctx *ctx, const nolva_render_edge *edge) {
    if (ctx == nullptr) return 0;
    if (edge == nullptr || edge->from_id == nullptr || edge->to_id == nullptr) {
        nr_fail(ctx, "add_edge: from_id and to_id are required");
        return 0;
    }
    // The edge is counted only after room for it exists; a failed growth leaves the edge count
    // unchanged.
    if (!nolva::grow_for_one(ctx->edges, ctx->edge_count, ctx->edge_capacity, kFirstEdgeSlots)) {
        nr_fail(ctx, "OOM: edges");
        return 0;
    }
    nolva_render_edge *stored = &ctx->edges[ctx->edge_count++];
    // As with nodes, zeroing lets dispose free the string fields even when some copies failed.
    std::memset(stored, 0, sizeof *stored);
    stored->from_id = nolva::copy_str(edge->from_id);
    stored->to_id = nolva::copy_str(edge->to_id);
    stored->from_column = nolva::copy_str(edge->from_column);
    stored->to_column = nolva::copy_str(edge->to_column);
    stored->on_delete = nolva::copy_str(edge->on_delete);
    stored->inferred = edge->inferred;
    // Resolve against the caller's ids: the stored copies may be null after
    // a failed copy, and the answer must not depend on that.
    nr_find_endpoints(ctx, edge->from_id, edge->to_id, &stored->from_index, &stored->to_index);
    // Success is reported even when some string copies failed; those fields are simply null.
    return 1;
}

extern "C" void nolva_render_dispose(nolva_render_ctx *ctx) {
    if (ctx == nullptr) return;
    // Loops run only over counted slots, each zero-filled when added, and free on null does
    // nothing, so partly filled nodes and edges are freed correctly.
    for (uint32_t i = 0; i < ctx->node_count; ++i) {
        nolva_render_node &n = ctx->nodes[i];
        std::free(n.id);
        std::free(n.name);
        std::free(n.schema);
        std::free(n.comment);
        for (uint32_t c = 0; c < n.column_count; ++c) {
            std::free(n.columns[c].name);
            std::free(n.columns[c].type);
        }
        std::free(n.columns);
    }
    for (uint32_t i = 0; i < ctx->edge_count; ++i) {
        nolva_render_edge &e = ctx->edges[i];
        std::free(e.from_id);
        std::free(e.to_id);
        std::free(e.from_column);
        std::free(e.to_column);
        std::free(e.on_delete);
    }
    for (uint32_t i = 0; i < ctx->schema_count; ++i) {
        std::free(ctx->schemas[i].name);
        std::free(ctx->schemas[i].member_indices);
    }
    nr_index_release(ctx);
    std::free(ctx->nodes);
    std::free(ctx->edges);
    std::free(ctx->schemas);
    // The whole context, options included, returns to all zeros, so a second dispose does nothing
    // and reuse needs init again.
    std::memset(ctx, 0, sizeof *ctx);
}

extern "C" const char *nolva_render_version(void) { return nr_version_text; }
