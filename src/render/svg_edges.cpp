// The fk_edges group: one line per foreign key between the centres of its
// two tables, with its description as data attributes and a tooltip. A key
// from a table to itself is drawn as a small loop on the rim of its node.
#include <cmath>
#include <cstring>

#include "id_index.h"
#include "svg_writer.h"

namespace {

// The node an edge end names: the stored index when it is valid, otherwise
// the first node with that id (the node may have been added after the
// edge). Null when there is none.
const nolva_render_node *resolve(const nolva_render_ctx *ctx, int32_t index,
                                 const char *id) noexcept {
    if (index >= 0 && static_cast<uint32_t>(index) < ctx->node_count) return &ctx->nodes[index];
    if (id == nullptr) return nullptr;
    const int32_t found = nr_find_node(ctx, id);
    return found >= 0 ? &ctx->nodes[found] : nullptr;
}

// Writes ` d="M… C… … …"/>` and a line feed: a loop that leaves the rim of
// `node` and comes back to it, turned away from its schema's centre (so that
// it stays clear of the keys inside the ring), upwards to the right when the
// node sits on that centre. Two decimals, like every edge coordinate.
void put_self_loop(const nolva_render_ctx *ctx, const nolva_render_node &node, nr_out &out) noexcept {
    const double r = node.radius > 0 ? node.radius : 0;
    double ux = std::sqrt(0.5), uy = -std::sqrt(0.5);
    if (node.schema_index >= 0 && static_cast<uint32_t>(node.schema_index) < ctx->schema_count &&
        ctx->schemas != nullptr) {
        const nolva_render_schema &s = ctx->schemas[node.schema_index];
        const double dx = node.x - s.cx, dy = node.y - s.cy, d = std::sqrt(dx * dx + dy * dy);
        if (d > 1e-9 && std::isfinite(d)) {
            ux = dx / d;
            uy = dy / d;
        }
    }
    // The loop's two feet sit on the rim 0.45 rad either side of the outward
    // direction, its control points 0.7 rad either side at 2r + 16 from the
    // centre, so that it stands about 12 + r/4 pixels clear of the rim.
    const double reach = 2 * r + 16;
    auto at = [&](double angle, double dist, double &x, double &y) {
        const double c = std::cos(angle), s = std::sin(angle);
        x = node.x + dist * (ux * c - uy * s);
        y = node.y + dist * (ux * s + uy * c);
    };
    double x1, y1, c1x, c1y, c2x, c2y, x2, y2;
    at(-0.45, r, x1, y1);
    at(-0.7, reach, c1x, c1y);
    at(0.7, reach, c2x, c2y);
    at(0.45, r, x2, y2);
    out.lit(" d=\"M");
    const double points[8] = {x1, y1, c1x, c1y, c2x, c2y, x2, y2};
    for (int i = 0; i < 8; ++i) {
        if (i == 2) out.lit(" C");
        else if (i > 0) out.put_char(' ');
        out.put_fixed(points[i], 2);
    }
    out.lit("\"/>\n");
}

void emit_edge(const nolva_render_ctx *ctx, const nolva_render_edge &edge,
               const nolva_render_node &from, const nolva_render_node &to, nr_out &out) noexcept {
    const bool inferred = edge.inferred != 0;
    const std::string_view fk_type = inferred ? "inferred" : "declared";

    out.lit("    <g class=\"system-edge-wrap\"");
    if (ctx->options.emit_data_attributes) {
        nr_put_attr(out, "data-fk-from", edge.from_id);
        nr_put_attr(out, "data-fk-to", edge.to_id);
        if (edge.from_column != nullptr && edge.to_column != nullptr) {
            out.lit(" data-fk-columns=\"");
            nr_xml_escape(out, edge.from_column);
            out.lit("->");
            nr_xml_escape(out, edge.to_column);
            out.put_char('"');
        }
        out.lit(" data-fk-type=\"");
        out.put(fk_type);
        out.lit("\" data-relationship-kind=\"");
        out.put(inferred ? std::string_view("indirect") : std::string_view("direct"));
        out.put_char('"');
        if (edge.on_delete != nullptr) nr_put_attr(out, "data-on-delete", edge.on_delete);
    }
    out.lit(">\n");

    if (&from == &to) {
        out.lit("      <path class=\"");
    } else {
        out.lit("      <line class=\"");
    }
    out.put(inferred ? std::string_view("branch") : std::string_view("call"));
    out.put_char('"');
    if (&from == &to) {
        put_self_loop(ctx, from, out);
    } else {
        nr_put_line(out, "", from.x, from.y, to.x, to.y);
    }

    if (ctx->options.emit_titles) {
        out.lit("      <title>FK: ");
        nr_xml_escape(out, edge.from_id);
        if (edge.from_column != nullptr) {
            out.put_char('.');
            nr_xml_escape(out, edge.from_column);
        }
        out.lit(" -> ");
        nr_xml_escape(out, edge.to_id);
        if (edge.to_column != nullptr) {
            out.put_char('.');
            nr_xml_escape(out, edge.to_column);
        }
        out.lit("\ntype: ");
        out.put(fk_type);
        if (edge.on_delete != nullptr) {
            out.lit(" | ON DELETE ");
            nr_xml_escape(out, edge.on_delete);
        }
        out.lit("</title>\n");
    }
    out.lit("    </g>\n");
}

}  // namespace

void nr_emit_edges(const nolva_render_ctx *ctx, nr_out &out) noexcept {
    out.lit("  <g id=\"fk_edges\">\n");
    if (ctx->node_count > 0 && ctx->nodes != nullptr && ctx->edges != nullptr) {
        for (uint32_t i = 0; i < ctx->edge_count; ++i) {
            const nolva_render_edge &edge = ctx->edges[i];
            const nolva_render_node *from = resolve(ctx, edge.from_index, edge.from_id);
            const nolva_render_node *to = resolve(ctx, edge.to_index, edge.to_id);
            if (from == nullptr || to == nullptr) continue;
            emit_edge(ctx, edge, *from, *to, out);
        }
    }
    out.lit("  </g>\n");
}
