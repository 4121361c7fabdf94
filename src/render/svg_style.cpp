// The stylesheet that opens every map, and the font scaling it uses.
#include <clocale>
#include <cstdlib>
#include <locale.h>

#include "svg_writer.h"

namespace {

// Fills a fixed buffer and cuts everything beyond its last byte, which is
// always the terminating NUL (formatted-print truncation).
class BoundedText {
public:
    // size must be at least 1, because one byte is kept for the NUL. The constructor writes that
    // NUL, so a spec that adds nothing leaves an empty string.
    BoundedText(char *buf, size_t size) noexcept : buf_(buf), left_(size - 1) { *buf_ = '\0'; }
    void add(const char *text, size_t n) noexcept {
        // Overlong text is cut: with a buffer of 8, adding "bold 11px" keeps "bold 11".
        if (n > left_) n = left_;
        std::memcpy(buf_, text, n);
        buf_ += n;
        left_ -= n;
        *buf_ = '\0';
    }
    void add(std::string_view text) noexcept { add(text.data(), text.size()); }

private:
    char *buf_;
    size_t left_;
};

// strtod in the C locale: a '.' is the decimal point whatever locale the
// host process chose. glibc hands out its built-in C locale object here
// without allocating.
double parse_c_double(const char *text, char **end) noexcept {
    locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    // If no C locale object can be had, parsing falls back to the process locale, where a ','
    // locale stops at the '.'.
    if (c_locale == static_cast<locale_t>(nullptr)) return std::strtod(text, end);
    const double value = strtod_l(text, end, c_locale);
    freelocale(c_locale);
    return value;
}

// The nine font slots of the stylesheet.
enum FontSlot : uint8_t {
    kSchemaLabel,
    kHash,
    kCoreLabel,
    kCoreSub,
    kSchemaCoreLabel,
    kSchemaCoreSub,
    kLabel,
    kColumnLabel,
    kNodeMetric,
    kFontSlots,
    kNoSlot = kFontSlots,
};

// For rules with kNoSlot the tail is never written.
struct Rule {
    const char *head;  // up to the font placeholder, or the whole rule
    uint8_t slot;      // font filled in after head, or kNoSlot
    const char *tail;  // after the font
};

// Rule 2 (the macro ring, with two placeholders) is written by hand between
// rules 1 and 3.
constexpr Rule kRulesBeforeMacro[] = {
    {".bg { fill: #f7f1e5; }", kNoSlot, ""},
};
constexpr Rule kRulesAfterMacro[] = {
    {".schema-label { fill: #0f172a; font: ", kSchemaLabel, "; opacity: 0.75; }"},
    {".hash { fill: #111827; font: ", kHash, "; letter-spacing: 0.5px; }"},
    {".foundation-ring { fill: none; stroke: #1f2937; stroke-width: 1.3; opacity: 0.18; }", kNoSlot, ""},
    {".db-core-shell { fill: rgba(255,252,246,0.86); stroke: #5a4b3f; stroke-width: 1.0; }", kNoSlot, ""},
    {".db-core { fill: #d1fae5; stroke: #0f766e; stroke-width: 1.8; }", kNoSlot, ""},
    {".db-core-mark { fill: none; stroke: #0f766e; stroke-width: 0.9; opacity: 0.75; }", kNoSlot, ""},
    {".db-core-label { fill: #0f172a; font: ", kCoreLabel, "; }"},
    {".db-core-sub { fill: #475569; font: ", kCoreSub, "; opacity: 0.82; }"},
    {".schema-core-shell { fill: rgba(255,252,246,0.82); stroke: #5a4b3f; stroke-width: 0.92; }", kNoSlot, ""},
    {".schema-core { fill: #f7efe3; stroke: #57483b; stroke-width: 1.0; }", kNoSlot, ""},
    {".schema-core-mark { fill: none; stroke: #8b7763; stroke-width: 0.8; opacity: 0.72; }", kNoSlot, ""},
    {".schema-core-label { fill: #0f172a; font: ", kSchemaCoreLabel, "; opacity: 0.88; }"},
    {".schema-core-sub { fill: #475569; font: ", kSchemaCoreSub, "; opacity: 0.72; }"},
    {".base { stroke: #1f1a17; stroke-width: 1.6; fill: none; opacity: 0.7; }", kNoSlot, ""},
    {".primary { stroke: #111827; stroke-width: 2.4; fill: none; stroke-linecap: round; }", kNoSlot, ""},
    {".call { stroke: #4b5563; stroke-width: 1.5; fill: none; stroke-linecap: round; opacity: 0.82; }", kNoSlot, ""},
    {".branch { stroke: #6b7280; stroke-width: 1.2; fill: none; stroke-dasharray: 5 4; opacity: 0.8; }", kNoSlot, ""},
    {".node-main { fill: #f8fafc; stroke: #1f2937; stroke-width: 1.65; }", kNoSlot, ""},
    {".node-aux  { fill: #f1f5f9; stroke: #475569; stroke-width: 1.15; stroke-dasharray: 4 3; }", kNoSlot, ""},
    {".node-loop { fill: #ecfeff; stroke: #0f766e; stroke-width: 1.2; }", kNoSlot, ""},
    {".node-fk   { fill: #fef9c3; stroke: #92400e; stroke-width: 1.1; stroke-dasharray: 6 3; }", kNoSlot, ""},
    {".node-loop-inner { fill: none; stroke: #0f766e; stroke-width: 0.9; opacity: 0.8; }", kNoSlot, ""},
    {".node-shell { fill: none; stroke: #5a4b3f; stroke-width: 1.0; opacity: 0.78; }", kNoSlot, ""},
    {".node-foundation { fill: none; stroke: #b7a690; stroke-width: 0.8; opacity: 0.62; }", kNoSlot, ""},
    {".col-orbit { fill: none; stroke: #c5b59f; stroke-width: 0.8; opacity: 0.60; }", kNoSlot, ""},
    {".col-chord { fill: none; stroke: #7b6a59; stroke-width: 0.72; opacity: 0.52; }", kNoSlot, ""},
    {".node-core { fill: #f7efe3; stroke: #57483b; stroke-width: 0.82; }", kNoSlot, ""},
    {".col-spoke { stroke: #8d7a68; stroke-width: 0.82; opacity: 0.58; }", kNoSlot, ""},
    {".col-pk { fill: #111827; }", kNoSlot, ""},
    {".col-fk { fill: #0f766e; }", kNoSlot, ""},
    {".col-reg { fill: #64748b; }", kNoSlot, ""},
    {".col-nullable { opacity: 0.55; }", kNoSlot, ""},
    {".label { fill: #0f172a; font: ", kLabel, "; opacity: 0.68; }"},
    {".col-label { fill: #0f172a; font: ", kColumnLabel, "; opacity: 0.78; }"},
    {".node-metric { fill: #334155; font: ", kNodeMetric, "; opacity: 0.78; }"},
    {".system-node-wrap, .system-edge-wrap, .system-schema-wrap, .system-column-wrap, "
     ".system-column-link-wrap { cursor: help; }", kNoSlot, ""},
    {".system-node-wrap:hover > circle { opacity: 0.94; }", kNoSlot, ""},
    {".system-edge-wrap:hover > line, .system-edge-wrap:hover > path { opacity: 1.0; "
     "stroke-width: 2.2; }", kNoSlot, ""},
};
// Forty rules in all, the hand-written macro ring included.
static_assert(std::size(kRulesBeforeMacro) + 1 + std::size(kRulesAfterMacro) == 40);

template <size_t N>
void emit_rules(nr_out &out, const Rule (&rules)[N], const char (&fonts)[kFontSlots][kNrFontBuf]) noexcept {
    for (const Rule &rule : rules) {
        out.lit("      ");
        out.put(std::string_view(rule.head));
        if (rule.slot != kNoSlot) {
            nr_cdata_escape(out, fonts[rule.slot]);
            out.put(std::string_view(rule.tail));
        }
        out.put_char('\n');
    }
}

}  // namespace

// Enlarges the first pixel size in a CSS font shorthand by 15% and keeps the text around it: "8px
// monospace" becomes 9.2 written with two decimals, then "px monospace". A null or empty spec
// leaves the buffer empty, and the result is cut to kNrFontBuf - 1 bytes.
void nr_scale_font_spec(const char *spec, char buf[kNrFontBuf]) noexcept {
    BoundedText result(buf, kNrFontBuf);
    if (spec == nullptr || spec[0] == '\0') return;
    const char *number = spec;
    while (*number != '\0' && !(*number >= '0' && *number <= '9') && *number != '.') ++number;
    const std::string_view whole(spec);
    // A spec without any digit or '.', such as "monospace", is copied as it is.
    if (*number == '\0') {
        result.add(whole);
        return;
    }
    char *end = nullptr;
    const double size = parse_c_double(number, &end);
    // Sizes in any other unit, like "1.2em", are copied unchanged. end[1] is read only once end[0]
    // is 'p'.
    if (end == number || end[0] != 'p' || end[1] != 'x') {
        result.add(whole);
        return;
    }
    // The prefix up to the number, such as "bold ", is kept as written.
    result.add(spec, static_cast<size_t>(number - spec));
    char scaled[nr_out::kMaxReserve];
    const char *scaled_end = nr_format_fixed(scaled, size * 1.15, 2);
    result.add(scaled, static_cast<size_t>(scaled_end - scaled));
    result.add("px", 2);
    // Whatever follows the px, such as " monospace", is appended after the scaled size.
    result.add(std::string_view(end + 2));
}

// Writes the defs block: rule 1, then the macro ring built from the options, then the rest of the
// rule table.
void nr_emit_stylesheet(const nolva_render_ctx *ctx, nr_out &out) noexcept {
    const nolva_render_options &o = ctx->options;
    // These seven go through the same 15% scaling as the two fonts from the options.
    static constexpr const char *kFixedSpecs[] = {
        "bold 11px monospace",  // centre label
        "8px monospace",        // centre sub-label
        "8px monospace",        // schema core label
        "7px monospace",        // schema core sub-label
        "8px monospace",        // label
        "6px monospace",        // column label
        "7px monospace",        // node metric
    };
    // All nine slots are filled below: two from the options and seven fixed ones.
    char fonts[kFontSlots][kNrFontBuf];
    nr_scale_font_spec(o.schema_label_font, fonts[kSchemaLabel]);
    nr_scale_font_spec(o.hash_font, fonts[kHash]);
    // Spec i lands in slot kCoreLabel + i, so the list order matches the enum from kCoreLabel on.
    for (size_t i = 0; i < std::size(kFixedSpecs); ++i) {
        nr_scale_font_spec(kFixedSpecs[i], fonts[kCoreLabel + i]);
    }

    out.lit("  <defs>\n    <style><![CDATA[\n");
    emit_rules(out, kRulesBeforeMacro, fonts);
    out.lit("      .macro-ring { fill: none; stroke: #1f2937; stroke-width: 2.0; opacity: ");
    // The opacity is written with two decimals and no clamping.
    out.put_fixed(o.macro_ring_opacity, 2);
    out.lit("; stroke-dasharray: ");
    // A null or empty dash pattern becomes none, which gives a solid ring.
    if (o.macro_ring_dasharray == nullptr || o.macro_ring_dasharray[0] == '\0') {
        out.lit("none");
    } else {
        nr_cdata_escape(out, o.macro_ring_dasharray);
    }
    out.lit("; }\n");
    emit_rules(out, kRulesAfterMacro, fonts);
    // Closes the CDATA section, the style and the defs. The fonts and dash pattern written inside
    // went through nr_cdata_escape.
    out.lit("    ]]></style>\n  </defs>\n");
}
