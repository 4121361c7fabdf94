/*
 * Turns a laid-out render context into the geometry the readability measures take: the canvas
 * size, one table per node in node order, and one key per edge whose two ends both resolve.
 * table_of is the one place a name is put below its circle, so map_geometry and table_extent place
 * names alike.
 */
#include "map_geometry.h"

#include <algorithm>

namespace nolva::cli {

namespace {

// The name sits 14 pixels below the circle (its baseline), centred.
constexpr double kNameGap = 14;

measure::Table table_of(const nolva_render_node &n) {
    measure::Table t;
    t.x = n.x;
    t.y = n.y;
    t.r = n.radius;
    t.label_x = n.x;
    t.label_y = n.y + n.radius + kNameGap;
    t.label_chars = n.name != nullptr ? measure::utf8_chars(n.name) : 0;
    return t;
}

}  // namespace

int32_t edge_end(const nolva_render_ctx &ctx, int32_t index) {
    // With node_count 3, index 3 or any negative index gives -1.
    return index >= 0 && static_cast<uint32_t>(index) < ctx.node_count ? index : -1;
}

measure::Geometry map_geometry(const nolva_render_ctx &ctx) {
    measure::Geometry g;
    g.width = ctx.options.width;
    g.height = ctx.options.height;
    g.tables.reserve(ctx.node_count);
    for (uint32_t i = 0; i < ctx.node_count; ++i) g.tables.push_back(table_of(ctx.nodes[i]));
    for (uint32_t i = 0; i < ctx.edge_count; ++i) {
        const int32_t a = edge_end(ctx, ctx.edges[i].from_index), b = edge_end(ctx, ctx.edges[i].to_index);
        if (a < 0 || b < 0) continue;
        const nolva_render_node &p = ctx.nodes[a], &q = ctx.nodes[b];
        // Equal ends mark a loop, such as an edge from node 2 to itself.
        g.keys.push_back({p.x, p.y, q.x, q.y, a == b});
    }
    return g;
}

measure::Box table_extent(const nolva_render_node &node) {
    measure::Geometry g;
    const measure::Table t = table_of(node);
    const measure::Box name = measure::name_box(g, t);
    return {std::min(node.x - node.radius, name.x0), node.y - node.radius, std::max(node.x + node.radius, name.x1),
            name.y1};
}

}  // namespace nolva::cli
