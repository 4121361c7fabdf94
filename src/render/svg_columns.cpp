// Column orbits: a node's columns as dots on up to three orbits around its
// centre, each joined to the centre by a spoke, the dots of each orbit
// linked into a closed loop of curved chords, key columns labelled.
#include <cmath>
#include <numbers>

#include "svg_writer.h"

namespace {

constexpr uint32_t kPerRing = 10;
constexpr uint32_t kMaxRings = 3;
// Columns from the 31st on reuse the slots of the third orbit.
constexpr uint32_t kPlaced = kPerRing * kMaxRings;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kStartAngle = -std::numbers::pi / 2.0;  // straight up
constexpr size_t kLabelMax = 12;   // longer names are shortened
constexpr size_t kLabelKeep = 9;   // ... to this many bytes and "..."

struct Dot {
    double x, y;      // position on the canvas
    double cos, sin;  // of its angle
    double orbit;     // radius of its orbit
};

struct Geometry {
    uint32_t n;      // columns
    uint32_t rings;  // orbits drawn
    double base, step;
    Dot dots[kPlaced];  // the first min(n, 30) columns; the rest repeat 20..29

    double orbit_radius(uint32_t k) const noexcept { return base + k * step; }
    // Columns on orbit k.
    uint32_t ring_size(uint32_t k) const noexcept {
        const uint32_t from = k * kPerRing;
        const uint32_t left = n - from;
        return left < kPerRing ? left : kPerRing;
    }
    const Dot &dot(uint32_t j) const noexcept {
        return dots[j < kPlaced ? j : kPlaced - kPerRing + j % kPerRing];
    }
    static uint32_t ring_of(uint32_t j, uint32_t rings) noexcept {
        const uint32_t k = j / kPerRing;
        return k < rings ? k : rings - 1;
    }
};

void place(const nolva_render_node &node, Geometry &g) noexcept {
    const double r = node.radius;
    g.n = node.column_count;
    const uint64_t groups = (static_cast<uint64_t>(g.n) + kPerRing - 1) / kPerRing;
    g.rings = groups < kMaxRings ? static_cast<uint32_t>(groups) : kMaxRings;
    g.base = 0.36 * r;
    if (g.base < 16) g.base = 16;
    g.step = 0.13 * r;
    if (g.step < 10) g.step = 10;
    const uint32_t placed = g.n < kPlaced ? g.n : kPlaced;
    for (uint32_t j = 0; j < placed; ++j) {
        const uint32_t k = Geometry::ring_of(j, g.rings);
        const uint32_t m = g.ring_size(k);
        const uint32_t p = j % kPerRing;
        const double theta = (p * kTwoPi) / m + kStartAngle;
        Dot &d = g.dots[j];
        d.cos = std::cos(theta);
        d.sin = std::sin(theta);
        d.orbit = g.orbit_radius(k);
        d.x = node.x + d.orbit * d.cos;
        d.y = node.y + d.orbit * d.sin;
    }
}

// Opening tag of a hoverable wrap: the table and schema first.
void wrap_start(nr_out &out, std::string_view head, const nolva_render_node &node) noexcept {
    out.put(head);
    nr_put_attr(out, "data-table", node.name);
    nr_put_attr(out, "data-schema", node.schema);
}

// "      <title>" schema "." table and a line feed; the caller ends it.
void title_start(nr_out &out, const nolva_render_node &node) noexcept {
    out.lit("      <title>");
    nr_xml_escape(out, node.schema);
    out.put_char('.');
    nr_xml_escape(out, node.name);
    out.put_char('\n');
}

void emit_chord(const nolva_render_ctx *ctx, const nolva_render_node &node,
                const nolva_render_column &left, const nolva_render_column &right, const Dot &pl,
                const Dot &pr, nr_out &out) noexcept {
    wrap_start(out, "    <g class=\"system-column-link-wrap\"", node);
    nr_put_attr(out, "data-column-left", left.name);
    nr_put_attr(out, "data-column-right", right.name);
    out.lit(">\n      <path class=\"col-chord\" d=\"M ");
    out.put_fixed(pl.x, 2);
    out.put_char(' ');
    out.put_fixed(pl.y, 2);
    out.lit(" Q ");
    out.put_fixed((pr.x + node.x) * 0.5, 2);
    out.put_char(' ');
    out.put_fixed((pr.y + node.y) * 0.5, 2);
    out.put_char(' ');
    out.put_fixed(pr.x, 2);
    out.put_char(' ');
    out.put_fixed(pr.y, 2);
    out.lit("\"/>\n");
    if (ctx->options.emit_titles) {
        title_start(out, node);
        nr_xml_escape(out, left.name);
        out.lit(" \xE2\x86\x94 ");  // U+2194 LEFT RIGHT ARROW
        nr_xml_escape(out, right.name);
        out.lit("</title>\n");
    }
    out.lit("    </g>\n");
}

// The label of a key column: "?" for a missing name, a long name cut to
// its first characters within nine bytes and "...".
void emit_label(const char *name, nr_out &out) noexcept {
    if (name == nullptr || name[0] == '\0') {
        out.put_char('?');
        return;
    }
    const size_t length = std::strlen(name);
    if (length <= kLabelMax) {
        nr_xml_escape(out, name);
        return;
    }
    char head[kLabelKeep + 1];
    const size_t keep = nr_utf8_prefix(name, kLabelKeep);
    std::memcpy(head, name, keep);
    head[keep] = '\0';
    nr_xml_escape(out, head);
    out.lit("...");
}

void emit_column(const nolva_render_ctx *ctx, const nolva_render_node &node,
                 const nolva_render_column &c, const Dot &d, bool on_first_orbit,
                 nr_out &out) noexcept {
    std::string_view dot_class = "col-reg";
    std::string_view role = "column";
    if (c.is_primary_key) {
        dot_class = "col-pk";
        role = "primary_key";
    } else if (c.is_foreign_key) {
        dot_class = "col-fk";
        role = "foreign_key";
    }
    const char *type = c.type != nullptr ? c.type : "unknown";

    wrap_start(out, "    <g class=\"system-column-wrap\"", node);
    nr_put_attr(out, "data-column-name", c.name);
    nr_put_attr(out, "data-column-type", type);
    out.lit(" data-column-flags=\"");
    nr_emit_column_flags(out, &c);
    out.lit("\" data-column-role=\"");
    out.put(role);
    out.lit("\">\n");
    nr_put_line(out, "      <line class=\"col-spoke\"", node.x, node.y, d.x, d.y);
    out.lit("      <circle class=\"");
    out.put(dot_class);
    if (c.nullable && !c.is_primary_key) out.lit(" col-nullable");
    out.lit("\" cx=\"");
    out.put_fixed(d.x, 2);
    out.lit("\" cy=\"");
    out.put_fixed(d.y, 2);
    out.lit("\" r=\"3.0\"/>\n");
    if (on_first_orbit && (c.is_primary_key || c.is_foreign_key)) {
        double lr = d.orbit - 12;
        if (lr < 0.18 * node.radius) lr = 0.18 * node.radius;
        out.lit("      <text class=\"col-label\" x=\"");
        out.put_fixed(node.x + lr * d.cos, 2);
        out.lit("\" y=\"");
        out.put_fixed(node.y + lr * d.sin + 2, 2);
        out.lit("\" text-anchor=\"middle\">");
        emit_label(c.name, out);
        out.lit("</text>\n");
    }
    if (ctx->options.emit_titles) {
        title_start(out, node);
        nr_xml_escape(out, c.name);
        out.lit(": ");
        nr_xml_escape(out, type);
        out.put_char('\n');
        nr_emit_column_flags(out, &c);
        out.lit("</title>\n");
    }
    out.lit("    </g>\n");
}

}  // namespace

void nr_emit_column_orbits(const nolva_render_ctx *ctx, const nolva_render_node &node,
                           nr_out &out) noexcept {
    if (node.columns == nullptr || node.column_count == 0) return;
    Geometry g;
    place(node, g);

    for (uint32_t k = 0; k < g.rings; ++k) {
        nr_put_circle(out, "      <circle class=\"col-orbit\"", node.x, node.y, g.orbit_radius(k), 2);
    }
    for (uint32_t k = 0; k < g.rings; ++k) {
        const uint32_t first = k * kPerRing;
        const uint32_t m = g.ring_size(k);
        for (uint32_t i = 0; i < m; ++i) {
            const uint32_t l = first + i;
            const uint32_t r = first + (i + 1) % m;
            emit_chord(ctx, node, node.columns[l], node.columns[r], g.dots[l], g.dots[r], out);
        }
    }
    for (uint32_t j = 0; j < g.n; ++j) {
        emit_column(ctx, node, node.columns[j], g.dot(j), j < kPerRing, out);
    }
}
