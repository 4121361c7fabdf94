// Lookup by name for the render context: node ids and schema names.
//
// The context's record layout is fixed, so the index has no field of its
// own. It hangs from a small block stored behind the `node_capacity` slots
// of the node array, in the same allocation: `nodes` still points at the
// first node, and freeing `nodes` frees the block with it. The block holds
// the hash tables of node ids and schema names (separate allocations) and
// the state needed to tell whether they still describe the context.
//
// The tables only speed lookups up: every answer equals the linear scan's
// (the lowest index whose name matches byte for byte, -1 when none does).
// When a table cannot be allocated or grown, or no longer matches the
// arrays, the lookup falls back to the linear scan; no lookup ever fails.
#ifndef NOLVA_RENDER_ID_INDEX_H
#define NOLVA_RENDER_ID_INDEX_H

#include <cstdint>

#include "render_internal.h"

// Makes room for one more node: the first growth allocates `first` slots,
// every later one doubles. The index block moves along with the nodes.
// False (nothing changed) when the array cannot grow.
[[nodiscard]] bool nr_grow_nodes(nolva_render_ctx *ctx, uint32_t first) noexcept;

// Brings the id and schema tables up to date with the arrays, allocating
// what they need. Called last in add_node, so that a failing allocation of
// the graph itself is never preceded by one of the index. Never fails: a
// table that cannot be allocated or grown is dropped, lookups scan, and the
// next growth of the node array lets it be rebuilt.
void nr_index_catch_up(nolva_render_ctx *ctx) noexcept;

// The lowest index of a node whose `id` equals `id`, or -1.
int32_t nr_find_node(const nolva_render_ctx *ctx, const char *id) noexcept;

// Both ends of an edge at once: `*from` and `*to` as nr_find_node gives them.
void nr_find_endpoints(const nolva_render_ctx *ctx, const char *from_id, const char *to_id,
                       int32_t *from, int32_t *to) noexcept;

// The index of the schema named `name`, or -1.
int32_t nr_find_schema(const nolva_render_ctx *ctx, const char *name) noexcept;

// Frees the tables; the node array itself is freed by the caller.
void nr_index_release(nolva_render_ctx *ctx) noexcept;

#endif
