// Text and number helpers of the SVG writer: fixed-point numbers, XML and
// CDATA escaping with UTF-8 repair, counts, byte sizes, column flags and the
// recurring element shapes.
#include <array>
#include <bit>
#include <cmath>

#include "svg_writer.h"

namespace {

// ---- fixed-point numbers ----

char *put_word(char *dst, std::string_view word) noexcept {
    std::memcpy(dst, word.data(), word.size());
    return dst + word.size();
}

// Below 2^53 every double is m * 2^e with m < 2^53, and m * 100 < 2^60
// fits in 64 bits, so the value scaled to its last printed decimal can be
// rounded exactly in integer arithmetic.
constexpr double kExactLimit = 9007199254740992.0;  // 2^53

// printf's "%.1f" / "%.2f" of a finite |value| < 2^53: the exact binary
// value rounded to the nearest multiple of 10^-precision, ties to even,
// with the sign of the value (so -0.001 gives "-0.00", as printf does).
char *format_fixed_exact(char *dst, double value, int precision) noexcept {
    const uint64_t scale = precision == 1 ? 10 : 100;
    const auto bits = std::bit_cast<uint64_t>(value);
    const auto biased = static_cast<int>((bits >> 52) & 0x7ff);
    uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
    int exponent;  // value = mantissa * 2^exponent
    if (biased == 0) {
        exponent = -1074;
    } else {
        mantissa |= uint64_t{1} << 52;
        exponent = biased - 1075;
    }
    uint64_t scaled;  // round(|value| * scale)
    if (exponent >= 0) {
        scaled = (mantissa << exponent) * scale;  // an integer below 2^53
    } else {
        const uint64_t product = mantissa * scale;
        const int shift = -exponent;
        if (shift >= 64) {
            scaled = 0;  // below 2^60 / 2^64: far under one half
        } else {
            scaled = product >> shift;
            const uint64_t rest = product & ((uint64_t{1} << shift) - 1);
            const uint64_t half = uint64_t{1} << (shift - 1);
            if (rest > half || (rest == half && (scaled & 1) != 0)) ++scaled;
        }
    }
    if (std::signbit(value)) *dst++ = '-';
    dst = std::to_chars(dst, dst + 24, scaled / scale).ptr;
    *dst++ = '.';
    const uint64_t fraction = scaled % scale;
    if (precision == 2) {
        *dst++ = static_cast<char>('0' + fraction / 10);
        *dst++ = static_cast<char>('0' + fraction % 10);
    } else {
        *dst++ = static_cast<char>('0' + fraction);
    }
    return dst;
}

// ---- escaping ----

// How the escaper treats a byte.
enum ByteClass : uint8_t {
    kPass,    // copied unchanged
    kEnd,     // the terminating NUL
    kEntity,  // an XML special (entity mode) written as an entity
    kGt,      // '>' in CDATA mode: may complete a "]]>"
    kBad,     // a control character XML does not allow
    kMulti,   // first byte of a multi-byte (or ill-formed) UTF-8 unit
};

constexpr std::array<uint8_t, 256> make_classes(bool cdata) {
    std::array<uint8_t, 256> classes{};
    for (int b = 0; b < 256; ++b) {
        uint8_t k = kPass;
        if (b == 0) {
            k = kEnd;
        } else if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') {
            k = kBad;
        } else if (b >= 0x80) {
            k = kMulti;
        } else if (b == '>') {
            k = cdata ? kGt : kEntity;
        } else if (!cdata && (b == '"' || b == '&' || b == '\'' || b == '<')) {
            k = kEntity;
        }
        classes[static_cast<size_t>(b)] = k;
    }
    return classes;
}

constexpr std::array<uint8_t, 256> kTextClasses = make_classes(false);
constexpr std::array<uint8_t, 256> kCdataClasses = make_classes(true);

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// Length of the UTF-8 unit that starts with the byte p[0] >= 0x80: a whole
// well-formed character (ok set), or else its maximal ill-formed subpart,
// the longest prefix of a well-formed sequence that is present (at least
// one byte). The text is NUL-terminated and NUL is never a continuation
// byte, so the look-ahead stops in time.
size_t utf8_unit(const unsigned char *p, bool &ok) noexcept {
    const unsigned char lead = p[0];
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    size_t trail;
    ok = false;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trail = 1;
    } else if (lead == 0xE0) {
        trail = 2;
        lo = 0xA0;  // no overlong forms
    } else if (lead == 0xED) {
        trail = 2;
        hi = 0x9F;  // no surrogates
    } else if (lead >= 0xE1 && lead <= 0xEF) {
        trail = 2;
    } else if (lead == 0xF0) {
        trail = 3;
        lo = 0x90;  // no overlong forms
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        trail = 3;
    } else if (lead == 0xF4) {
        trail = 3;
        hi = 0x8F;  // nothing above U+10FFFF
    } else {
        return 1;  // a continuation byte or a lead that is never valid
    }
    if (p[1] < lo || p[1] > hi) return 1;
    for (size_t i = 2; i <= trail; ++i) {
        if (p[i] < 0x80 || p[i] > 0xBF) return i;
    }
    ok = true;
    return trail + 1;
}

// U+FFFE and U+FFFF are well-formed UTF-8 but not XML characters.
bool is_noncharacter(const unsigned char *p) noexcept {
    return p[0] == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF);
}

template <bool Cdata>
void escape(nr_out &out, const char *text) noexcept {
    if (text == nullptr) return;
    constexpr const std::array<uint8_t, 256> &classes = Cdata ? kCdataClasses : kTextClasses;
    const auto *start = reinterpret_cast<const unsigned char *>(text);
    const unsigned char *p = start;
    for (;;) {
        const unsigned char *run = p;
        while (classes[*p] == kPass) ++p;
        if (p != run) out.put(reinterpret_cast<const char *>(run), static_cast<size_t>(p - run));
        switch (classes[*p]) {
            case kEnd:
                return;
            case kEntity:
                switch (*p) {
                    case '"': out.lit("&quot;"); break;
                    case '&': out.lit("&amp;"); break;
                    case '\'': out.lit("&apos;"); break;
                    case '<': out.lit("&lt;"); break;
                    default: out.lit("&gt;"); break;
                }
                ++p;
                break;
            case kGt:
                // After "]]" this '>' would end the section: close it after
                // the brackets and reopen it for the '>'.
                if (p - start >= 2 && p[-1] == ']' && p[-2] == ']') {
                    out.lit("]]><![CDATA[>");
                } else {
                    out.put_char('>');
                }
                ++p;
                break;
            case kBad:
                out.lit(kReplacement);
                ++p;
                break;
            default: {
                bool ok;
                const size_t n = utf8_unit(p, ok);
                if (ok && !is_noncharacter(p)) {
                    out.put(reinterpret_cast<const char *>(p), n);
                } else {
                    out.lit(kReplacement);
                }
                p += n;
                break;
            }
        }
    }
}

// Writes the three digits of 0 <= v < 1000 ("%03lld").
char *put3(char *dst, int64_t v) noexcept {
    dst[0] = static_cast<char>('0' + v / 100);
    dst[1] = static_cast<char>('0' + v / 10 % 10);
    dst[2] = static_cast<char>('0' + v % 10);
    return dst + 3;
}

// Copies `text` into a buffer of `size` bytes, cut at size - 1, with a NUL.
void copy_cut(char *buf, size_t size, std::string_view text) noexcept {
    const size_t n = text.size() < size ? text.size() : size - 1;
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
}

}  // namespace

char *nr_format_fixed(char *dst, double value, int precision) noexcept {
    // printf spells the non-finite values itself; to_chars would agree
    // today, but the words are part of the output, so they are fixed here.
    if (std::isnan(value)) return put_word(dst, std::signbit(value) ? "-nan" : "nan");
    if (std::isinf(value)) return put_word(dst, value < 0 ? "-inf" : "inf");
    if (std::fabs(value) < kExactLimit && (precision == 1 || precision == 2)) {
        return format_fixed_exact(dst, value, precision);
    }
    return std::to_chars(dst, dst + nr_out::kMaxReserve, value, std::chars_format::fixed, precision)
        .ptr;
}

void nr_xml_escape(nr_out &out, const char *text) noexcept { escape<false>(out, text); }

void nr_cdata_escape(nr_out &out, const char *text) noexcept { escape<true>(out, text); }

size_t nr_utf8_prefix(const char *text, size_t limit) noexcept {
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    size_t pos = 0;
    while (pos < limit && p[pos] != 0) {
        size_t n = 1;
        if (p[pos] >= 0x80) {
            bool ok;
            n = utf8_unit(p + pos, ok);
        }
        if (pos + n > limit) break;
        pos += n;
    }
    return pos;
}

void nr_fmt_number(char buf[kNrNumberBuf], int64_t value) noexcept {
    if (value < 0) {
        copy_cut(buf, kNrNumberBuf, "unknown");
        return;
    }
    char *p = buf;
    char *const end = buf + kNrNumberBuf - 1;
    if (value < 1000) {
        p = std::to_chars(p, end, value).ptr;
    } else if (value < 1000000) {
        p = std::to_chars(p, end, value / 1000).ptr;
        *p++ = ' ';
        p = put3(p, value % 1000);
    } else {
        // The millions group is not split further: "1234 567 890".
        p = std::to_chars(p, end, value / 1000000).ptr;
        *p++ = ' ';
        p = put3(p, value % 1000000 / 1000);
        *p++ = ' ';
        p = put3(p, value % 1000);
    }
    *p = '\0';
}

void nr_fmt_bytes(char buf[kNrNumberBuf], int64_t size) noexcept {
    if (size < 0) {
        copy_cut(buf, kNrNumberBuf, "unknown");
        return;
    }
    char scratch[nr_out::kMaxReserve + 8];
    char *p = scratch;
    if (size < 1024) {
        p = std::to_chars(p, p + 24, size).ptr;
        p = put_word(p, " B");
    } else if (size < 1048576) {
        p = nr_format_fixed(p, static_cast<double>(size) / 1024.0, 1);
        p = put_word(p, " KB");
    } else if (size < 1073741824) {
        p = nr_format_fixed(p, static_cast<double>(size) / 1048576.0, 1);
        p = put_word(p, " MB");
    } else {
        p = nr_format_fixed(p, static_cast<double>(size) / 1073741824.0, 2);
        p = put_word(p, " GB");
    }
    copy_cut(buf, kNrNumberBuf, std::string_view(scratch, static_cast<size_t>(p - scratch)));
}

void nr_emit_column_flags(nr_out &out, const nolva_render_column *column) noexcept {
    if (column == nullptr) return;
    if (column->is_primary_key) out.lit("PK | ");
    if (column->is_foreign_key) out.lit("FK | ");
    if (column->nullable) {
        out.lit("NULL");
    } else {
        out.lit("NOT NULL");
    }
    if (column->distinct_count >= 0) {
        out.lit(" | distinct=");
        out.put_i64(column->distinct_count);
    }
    if (column->null_fraction >= 0) {
        out.lit(" | null=");
        out.put_fixed(column->null_fraction, 2);
    }
}

void nr_put_circle(nr_out &out, std::string_view head, double cx, double cy, double r,
                   int precision) noexcept {
    out.put(head);
    out.lit(" cx=\"");
    out.put_fixed(cx, precision);
    out.lit("\" cy=\"");
    out.put_fixed(cy, precision);
    out.lit("\" r=\"");
    out.put_fixed(r, precision);
    out.lit("\"/>\n");
}

void nr_put_line(nr_out &out, std::string_view head, double x1, double y1, double x2,
                 double y2) noexcept {
    out.put(head);
    out.lit(" x1=\"");
    out.put_fixed(x1, 2);
    out.lit("\" y1=\"");
    out.put_fixed(y1, 2);
    out.lit("\" x2=\"");
    out.put_fixed(x2, 2);
    out.lit("\" y2=\"");
    out.put_fixed(y2, 2);
    out.lit("\"/>\n");
}

void nr_put_text_start(nr_out &out, std::string_view head, double x, double y,
                       int precision) noexcept {
    out.put(head);
    out.lit(" x=\"");
    out.put_fixed(x, precision);
    out.lit("\" y=\"");
    out.put_fixed(y, precision);
    out.lit("\" text-anchor=\"middle\">");
}

void nr_put_attr(nr_out &out, std::string_view name, const char *value) noexcept {
    out.put_char(' ');
    out.put(name);
    out.lit("=\"");
    nr_xml_escape(out, value);
    out.put_char('"');
}
