// The document frame: root element, background, the database foundation at
// the centre and one ring per schema; nolva_render_svg itself.
#include <cstdint>

#include "svg_writer.h"

namespace {

// Opens the root element with width, height and viewBox all taken from the options, so one user
// unit is one pixel. The element stays open until nr_emit_document writes the closing tag.
void emit_root(const nolva_render_options &o, nr_out &out) noexcept {
    out.lit("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"");
    out.put_u32(o.width);
    out.lit("\" height=\"");
    out.put_u32(o.height);
    out.lit("\" viewBox=\"0 0 ");
    out.put_u32(o.width);
    out.put_char(' ');
    out.put_u32(o.height);
    out.lit("\" role=\"img\" aria-label=\"Nolva database sigilo\">\n");
    out.lit("  <desc>Nolva Quillet - navigable database sigilo.</desc>\n");
}

// A rect with no x or y starts at the origin, so it covers the whole canvas. Its colour comes from
// the .bg rule of the stylesheet.
void emit_background(const nolva_render_options &o, nr_out &out) noexcept {
    out.lit("  <rect class=\"bg\" width=\"");
    out.put_u32(o.width);
    out.lit("\" height=\"");
    out.put_u32(o.height);
    out.lit("\"/>\n");
}

// What a schema ring shows about its members.
struct SchemaTotals {
    double max_radius = 0;  // at least 0
    uint32_t fks = 0;       // wraps like the unsigned count it is
    int64_t rows = 0;       // positive estimates only, saturated
};

// Sums over the schema's member indices and skips any index that is not below node_count. A null
// index array gives the all-zero totals.
SchemaTotals schema_totals(const nolva_render_ctx *ctx, const nolva_render_schema &schema) noexcept {
    SchemaTotals t;
    if (schema.member_indices == nullptr) return t;
    for (uint32_t j = 0; j < schema.member_count; ++j) {
        const uint32_t index = schema.member_indices[j];
        if (index >= ctx->node_count) continue;
        const nolva_render_node &node = ctx->nodes[index];
        if (node.radius > t.max_radius) t.max_radius = node.radius;
        t.fks += node.fk_count;
        if (node.row_estimate > 0) {
            // Writing the test as estimate > INT64_MAX - rows keeps the test itself from
            // overflowing, since rows never goes negative. For example, rows = INT64_MAX - 5 plus
            // an estimate of 10 stays at INT64_MAX.
            t.rows = node.row_estimate > INT64_MAX - t.rows ? INT64_MAX : t.rows + node.row_estimate;
        }
    }
    return t;
}

void emit_schema(const nolva_render_ctx *ctx, const nolva_render_schema &schema,
                 nr_out &out) noexcept {
    const SchemaTotals t = schema_totals(ctx, schema);
    // The macro ring lies 64 px beyond the ring radius plus the largest member radius, and the
    // core is 16% of it, held within 14..22. Ring 200 with a largest radius of 30 gives macro 294
    // and a core of 47.04 clamped to 22. Ring 10 with radius 10 gives macro 84 and a core of 13.44
    // raised to 14.
    const double macro = schema.ring_radius + t.max_radius + 64;
    double core = macro * 0.16;
    if (core < 14) {
        core = 14;
    } else if (core > 22) {
        core = 22;
    }
    const double cx = schema.cx;
    const double cy = schema.cy;

    out.lit("    <g class=\"system-schema-wrap\"");
    nr_put_attr(out, "data-schema", schema.name);
    out.lit(" data-table-count=\"");
    out.put_u32(schema.member_count);
    out.lit("\" data-direct-fk-count=\"");
    out.put_u32(t.fks);
    out.lit("\" data-total-rows=\"");
    out.put_i64(t.rows);
    out.lit("\">\n");
    nr_put_circle(out, "      <circle class=\"macro-ring\"", cx, cy, macro, 1);
    nr_put_circle(out, "      <circle class=\"schema-core-shell\"", cx, cy, core + 7, 1);
    nr_put_circle(out, "      <circle class=\"schema-core\"", cx, cy, core, 1);
    // With core clamped above, the mark normally sits 6 px inside it.
    nr_put_circle(out, "      <circle class=\"schema-core-mark\"", cx, cy, core > 6 ? core - 6 : 6, 1);
    nr_put_text_start(out, "      <text class=\"schema-core-label\"", cx, cy + 3, 1);
    nr_xml_escape(out, schema.name);
    out.lit("</text>\n");
    // The name and the table count go 18 and 30 px below the macro ring, outside it.
    nr_put_text_start(out, "      <text class=\"schema-label\"", cx, cy + macro + 18, 1);
    nr_xml_escape(out, schema.name);
    out.lit("</text>\n");
    nr_put_text_start(out, "      <text class=\"schema-core-sub\"", cx, cy + macro + 30, 1);
    out.put_u32(schema.member_count);
    out.lit(" tables</text>\n");
    if (ctx->options.emit_titles) {
        char rows[kNrNumberBuf];
        nr_fmt_number(rows, t.rows);
        out.lit("      <title>");
        nr_xml_escape(out, schema.name);
        out.lit("\ntables: ");
        out.put_u32(schema.member_count);
        out.lit("\ndirect_fks: ");
        out.put_u32(t.fks);
        out.lit("\nrows: ~");
        nr_xml_escape(out, rows);
        out.lit("</title>\n");
    }
    out.lit("    </g>\n");
}

}  // namespace

void nr_emit_foundation(const nolva_render_ctx *ctx, nr_out &out) noexcept {
    const nolva_render_options &o = ctx->options;
    // The smaller side sets the scale. At 1200 by 900, m is 900 and outer is 423, so the rings are
    // 93.06, 177.66, 287.64 and 423 and the core is 49.5. Below a side of about 509 the core stays
    // at its floor of 28.
    const double m = static_cast<double>(o.width < o.height ? o.width : o.height);
    const double cx = o.width * 0.5;
    const double cy = o.height * 0.5;
    const double outer = m * 0.47;
    double core = m * 0.055;
    if (core < 28) core = 28;

    out.lit("  <g id=\"database_foundation\">\n");
    static constexpr char kRing[] = "    <circle class=\"foundation-ring\"";
    nr_put_circle(out, kRing, cx, cy, 0.22 * outer, 1);
    nr_put_circle(out, kRing, cx, cy, 0.42 * outer, 1);
    nr_put_circle(out, kRing, cx, cy, 0.68 * outer, 1);
    nr_put_circle(out, kRing, cx, cy, outer, 1);
    nr_put_circle(out, "    <circle class=\"db-core-shell\"", cx, cy, core + 8, 1);
    nr_put_circle(out, "    <circle class=\"db-core\"", cx, cy, core, 1);
    nr_put_circle(out, "    <circle class=\"db-core-mark\"", cx, cy, core > 8 ? core - 8 : 8, 1);
    nr_put_text_start(out, "    <text class=\"db-core-label\"", cx, cy - 2, 1);
    nr_xml_escape(out, o.core_label);
    out.lit("</text>\n");
    nr_put_text_start(out, "    <text class=\"db-core-sub\"", cx, cy + 12, 1);
    nr_xml_escape(out, o.core_sublabel);
    out.lit("</text>\n");
    out.lit("  </g>\n");
}

void nr_emit_schema_rings(const nolva_render_ctx *ctx, nr_out &out) noexcept {
    out.lit("  <g id=\"schema_rings\">\n");
    // Without a schema array the group is still written, empty.
    if (ctx->schemas != nullptr) {
        for (uint32_t s = 0; s < ctx->schema_count; ++s) emit_schema(ctx, ctx->schemas[s], out);
    }
    out.lit("  </g>\n");
}

void nr_emit_document(const nolva_render_ctx *ctx, nr_out &out) noexcept {
    // Emission order is paint order in SVG, so the rings lie under the edges and the edges under
    // the nodes. Turning show_schema_rings off drops the whole group rather than leaving it empty.
    emit_root(ctx->options, out);
    nr_emit_stylesheet(ctx, out);
    emit_background(ctx->options, out);
    nr_emit_foundation(ctx, out);
    if (ctx->options.show_schema_rings) nr_emit_schema_rings(ctx, out);
    nr_emit_edges(ctx, out);
    nr_emit_nodes(ctx, out);
    out.lit("</svg>\n");
}

// Returns false only for a null argument. Otherwise the whole document is written and the result
// mirrors ctx->has_error, since the sink ignores write errors.
extern "C" bool nolva_render_svg(const nolva_render_ctx *ctx, FILE *stream) {
    if (ctx == nullptr || stream == nullptr) return false;
    nr_out out(stream);
    nr_emit_document(ctx, out);
    // The destructor only frees the buffer, so this flush is what writes the last buffered bytes.
    out.flush();
    return !ctx->has_error;
}
