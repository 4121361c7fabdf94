// The table_nodes group: per table a hoverable circle with its description,
// decorative inner circles, the column orbits and the table's name.
#include "svg_writer.h"

namespace {

// With 13 columns the tooltip lists the first 10 and ends with "+3 more columns".
constexpr uint32_t kTitleColumns = 10;  // columns listed in a node's tooltip

// The CSS class of a node's main circle and the word written to data-table-type.
struct KindStyle {
    std::string_view circle_class;
    std::string_view type_word;
};

// Kinds 0 to 3 each get their own class. Any other value is drawn like a table but reported as
// "unknown". Kind 2 also gets an inner circle in emit_node.
KindStyle kind_style(int32_t kind) noexcept {
    switch (kind) {
        case 0: return {"node-main", "table"};
        case 1: return {"node-aux", "view"};
        case 2: return {"node-loop", "materialized_view"};
        case 3: return {"node-fk", "foreign_table"};
        default: return {"node-main", "unknown"};
    }
}

// The columns a node can show: none when the array is missing.
uint32_t column_count(const nolva_render_node &node) noexcept {
    // Every column loop goes through this, so a non-zero column_count with a null array reads
    // nothing.
    return node.columns != nullptr ? node.column_count : 0;
}

// "id::bigint::PK|NOT NULL|distinct=1000||owner_id::bigint::FK|NULL|null=0.10"
void emit_columns_detail(const nolva_render_node &node, nr_out &out) noexcept {
    // Columns are joined by "||", fields by "::" and flags by '|'. A column that is both keys, not
    // null and without statistics yields "PK|FK|NOT NULL" after its type; one with neither key
    // yields just "NULL" or "NOT NULL".
    const uint32_t n = column_count(node);
    for (uint32_t i = 0; i < n; ++i) {
        const nolva_render_column &c = node.columns[i];
        if (i != 0) out.lit("||");
        if (c.name != nullptr) {
            nr_xml_escape(out, c.name);
        } else {
            out.put_char('?');
        }
        out.lit("::");
        nr_xml_escape(out, c.type);
        out.lit("::");
        if (c.is_primary_key) out.lit("PK");
        if (c.is_foreign_key) {
            out.put(c.is_primary_key ? std::string_view("|FK") : std::string_view("FK"));
        }
        if (c.is_primary_key || c.is_foreign_key) out.put_char('|');
        if (c.nullable) {
            out.lit("NULL");
        } else {
            out.lit("NOT NULL");
        }
        // A negative count or fraction is left out of the record.
        if (c.distinct_count >= 0) {
            out.lit("|distinct=");
            out.put_i64(c.distinct_count);
        }
        if (c.null_fraction >= 0) {
            out.lit("|null=");
            out.put_fixed(c.null_fraction, 2);
        }
    }
}

// Opens the node's hover group. emit_node closes it right after the circle and tooltip, so only
// those sit inside it.
void emit_wrap_start(const nolva_render_node &node, std::string_view type_word,
                     const nolva_render_options &o, nr_out &out) noexcept {
    out.lit("    <g class=\"system-node-wrap\"");
    if (o.emit_data_attributes) {
        nr_put_attr(out, "data-table", node.name);
        nr_put_attr(out, "data-schema", node.schema);
        out.lit(" data-row-estimate=\"");
        out.put_i64(node.row_estimate);
        out.lit("\" data-size-bytes=\"");
        out.put_i64(node.size_bytes);
        out.lit("\" data-column-count=\"");
        out.put_u32(column_count(node));
        out.lit("\" data-fk-count=\"");
        out.put_u32(node.fk_count);
        out.lit("\" data-index-count=\"");
        out.put_u32(node.index_count);
        out.lit("\" data-table-type=\"");
        out.put(type_word);
        out.put_char('"');
        // The columns-detail and comment attributes are written only when there is something to
        // put in them.
        if (column_count(node) != 0) {
            out.lit(" data-columns-detail=\"");
            emit_columns_detail(node, out);
            out.put_char('"');
        }
        if (node.comment != nullptr) nr_put_attr(out, "data-comment", node.comment);
    }
    out.lit(">\n");
}

// rows and size arrive already formatted and are copied without escaping. A blank line separates
// the header from the column list, and each column entry starts on its own line.
void emit_title(const nolva_render_node &node, const char *rows, const char *size,
                nr_out &out) noexcept {
    const uint32_t n = column_count(node);
    out.lit("      <title>");
    nr_xml_escape(out, node.name);
    out.lit("\nschema: ");
    nr_xml_escape(out, node.schema);
    out.lit("\nrows: ~");
    out.put(std::string_view(rows));
    out.lit("\nsize: ");
    out.put(std::string_view(size));
    out.lit("\ncolumns: ");
    out.put_u32(n);
    if (node.comment != nullptr) {
        out.put_char('\n');
        nr_xml_escape(out, node.comment);
    }
    if (n != 0) {
        out.put_char('\n');
        const uint32_t listed = n < kTitleColumns ? n : kTitleColumns;
        for (uint32_t i = 0; i < listed; ++i) {
            const nolva_render_column &c = node.columns[i];
            out.lit("\n- ");
            nr_xml_escape(out, c.name);
            out.lit(": ");
            // A column without a type is listed as "unknown".
            nr_xml_escape(out, c.type != nullptr ? c.type : "unknown");
            out.lit(" [");
            nr_emit_column_flags(out, &c);
            out.put_char(']');
        }
        if (n > kTitleColumns) {
            out.lit("\n+");
            out.put_u32(n - kTitleColumns);
            out.lit(" more columns");
        }
    }
    out.lit("</title>\n");
}

void emit_node(const nolva_render_ctx *ctx, const nolva_render_node &node, nr_out &out) noexcept {
    const nolva_render_options &o = ctx->options;
    const KindStyle style = kind_style(node.kind);
    const double x = node.x;
    const double y = node.y;
    const double r = node.radius;

    // Inside the wrap go the kind's circle, the second ring for kind 2 and the tooltip. Everything
    // after the closing tag is drawn outside the hover group, so the :hover rule on its circles
    // does not reach them.
    emit_wrap_start(node, style.type_word, o, out);
    out.lit("      <circle class=\"");
    out.put(style.circle_class);
    out.put_char('"');
    nr_put_circle(out, "", x, y, r, 2);
    // The inner ring sits 4 px inside the rim, or has radius 2 for nodes of radius 4 or less.
    if (node.kind == 2) {
        nr_put_circle(out, "      <circle class=\"node-loop-inner\"", x, y, r > 4 ? r - 4 : 2, 2);
    }
    if (o.emit_titles) {
        // Both texts are plain ASCII ("1 234", "1.5 KB", "unknown").
        char rows[kNrNumberBuf];
        char size[kNrNumberBuf];
        nr_fmt_number(rows, node.row_estimate);
        nr_fmt_bytes(size, node.size_bytes);
        emit_title(node, rows, size, out);
    }
    out.lit("    </g>\n");

    // The shell sits 6 px inside the rim, but has radius 12 when r is 6 or less; r = 5 gives 12.
    nr_put_circle(out, "      <circle class=\"node-shell\"", x, y, r > 6 ? r - 6 : 12, 2);
    // The ellipse is 0.76 r wide with a floor of 12, and 0.74 of that tall with a floor of 8. r =
    // 40 gives 30.40 by 22.50, and r = 10 gives 12 by 8.88.
    double rx = 0.76 * r;
    if (rx < 12) rx = 12;
    double ry = 0.74 * rx;
    if (ry < 8) ry = 8;
    out.lit("      <ellipse class=\"node-foundation\" cx=\"");
    out.put_fixed(x, 2);
    out.lit("\" cy=\"");
    out.put_fixed(y, 2);
    out.lit("\" rx=\"");
    out.put_fixed(rx, 2);
    out.lit("\" ry=\"");
    out.put_fixed(ry, 2);
    out.lit("\"/>\n");
    // The core is 16% of the radius but never under 6; r = 50 gives 8.
    double core = 0.16 * r;
    if (core < 6) core = 6;
    nr_put_circle(out, "      <circle class=\"node-core\"", x, y, core, 2);

    if (o.show_columns && column_count(node) != 0) nr_emit_column_orbits(ctx, node, out);

    // The name goes 14 px below the rim.
    nr_put_text_start(out, "    <text class=\"hash\"", x, y + r + 14, 1);
    nr_xml_escape(out, node.name);
    out.lit("</text>\n");
}

}  // namespace

void nr_emit_nodes(const nolva_render_ctx *ctx, nr_out &out) noexcept {
    out.lit("  <g id=\"table_nodes\">\n");
    // Nodes are drawn in array order, so a later node paints over an earlier one. A null array
    // leaves the group empty.
    if (ctx->nodes != nullptr) {
        for (uint32_t i = 0; i < ctx->node_count; ++i) emit_node(ctx, ctx->nodes[i], out);
    }
    out.lit("  </g>\n");
}
