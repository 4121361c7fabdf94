// The fk_edges group: one line per foreign key between the centres of its
// two tables, with its description as data attributes and a tooltip.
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

    out.lit("      <line class=\"");
    out.put(inferred ? std::string_view("branch") : std::string_view("call"));
    out.put_char('"');
    nr_put_line(out, "", from.x, from.y, to.x, to.y);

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
            if (from == nullptr || to == nullptr || from == to) continue;
            emit_edge(ctx, edge, *from, *to, out);
        }
    }
    out.lit("  </g>\n");
}
