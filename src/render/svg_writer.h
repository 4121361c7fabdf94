// Internal interface of the SVG writer: the output sink, the text and number
// helpers, and the sections of the document, each in its own source file.
#ifndef NOLVA_RENDER_SVG_WRITER_H
#define NOLVA_RENDER_SVG_WRITER_H

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "render_internal.h"

// Where the writer puts its bytes: one contiguous buffer filled with memcpy
// and to_chars. A stream sink writes the buffer to its FILE * in large
// chunks whenever it is full; a memory sink grows it and hands it out whole.
//
// Neither kind ever fails half-way through a document: a stream sink whose
// heap buffer cannot be allocated works through a small buffer inside the
// object, and a memory sink that cannot grow keeps accepting (and dropping)
// bytes, remembers that it lost them, and hands out nothing at the end.
class nr_out {
public:
    // Room for the longest number text: a fixed-point rendering of any
    // double.
    static constexpr size_t kMaxReserve = 352;

    // A sink that flushes to `stream` (not owned; never closed here).
    explicit nr_out(FILE *stream) noexcept;
    // A sink that collects the whole output in memory.
    nr_out() noexcept;
    ~nr_out();
    nr_out(const nr_out &) = delete;
    nr_out &operator=(const nr_out &) = delete;

    void put(const char *bytes, size_t n) noexcept {
        if (n <= static_cast<size_t>(end_ - cur_)) {
            std::memcpy(cur_, bytes, n);
            cur_ += n;
        } else {
            put_slow(bytes, n);
        }
    }
    void put(std::string_view text) noexcept { put(text.data(), text.size()); }
    // A string literal, without its NUL.
    template <size_t N>
    void lit(const char (&text)[N]) noexcept {
        put(text, N - 1);
    }
    void put_char(char c) noexcept {
        if (cur_ == end_) make_room(1);
        *cur_++ = c;
    }
    // "%u" and "%lld".
    void put_u32(uint32_t value) noexcept {
        char *p = reserve(10);
        cur_ = std::to_chars(p, p + 10, value).ptr;
    }
    void put_i64(int64_t value) noexcept {
        char *p = reserve(20);
        cur_ = std::to_chars(p, p + 20, value).ptr;
    }
    // "%.1f" (precision 1) or "%.2f" (precision 2).
    inline void put_fixed(double value, int precision) noexcept;

    // Stream sink: writes out whatever is buffered.
    void flush() noexcept;
    // Memory sink: the collected bytes followed by a NUL, in a malloc'd
    // block the caller owns, with their length (without the NUL) in
    // `length`; null when memory ran out at any point (then `length` is
    // untouched). The sink is empty afterwards.
    char *take(uint64_t *length) noexcept;

private:
    static constexpr size_t kStreamChunk = 64 * 1024;
    static constexpr size_t kMemoryStart = 64 * 1024;
    static constexpr size_t kSpare = 1024;

    // At least `n` (<= kMaxReserve) writable bytes at the returned cursor.
    char *reserve(size_t n) noexcept {
        if (static_cast<size_t>(end_ - cur_) < n) make_room(n);
        return cur_;
    }
    void make_room(size_t n) noexcept;
    void put_slow(const char *bytes, size_t n) noexcept;
    bool grow(size_t n) noexcept;
    // Starts with a malloc'd buffer of `capacity` bytes, or the spare one.
    void start(size_t capacity) noexcept;

    char *begin_;
    char *cur_;
    char *end_;
    FILE *stream_;
    bool heap_;  // begin_ is a malloc'd block of this sink
    bool lost_;  // memory sink: bytes were dropped for want of memory
    char spare_[kSpare];
};

// Fixed-point text of `value` with `precision` (1 or 2) decimals at `dst`,
// which has room for nr_out::kMaxReserve bytes; returns the end. Identical
// to printf's "%.*f" in the C locale, including "-0.00", "nan", "-nan",
// "inf" and "-inf", and independent of the process's locale.
char *nr_format_fixed(char *dst, double value, int precision) noexcept;

inline void nr_out::put_fixed(double value, int precision) noexcept {
    char *p = reserve(kMaxReserve);
    cur_ = nr_format_fixed(p, value, precision);
}

// ---- text helpers ----

// Text for an attribute value or element content: the five XML specials as
// entities; ill-formed UTF-8 (one replacement per maximal ill-formed
// subpart) and code points XML does not allow (C0 controls other than TAB,
// LF and CR, U+FFFE, U+FFFF) as U+FFFD. A null text writes nothing.
void nr_xml_escape(nr_out &out, const char *text) noexcept;
// Text inside the stylesheet's CDATA section: the same replacements of
// disallowed bytes, and every "]]>" split so that it cannot end the section.
void nr_cdata_escape(nr_out &out, const char *text) noexcept;
// Length of the longest prefix of text[0, limit) that ends on a boundary
// between UTF-8 characters (or between ill-formed subparts, which the
// escaper replaces one by one); never splits a well-formed character.
size_t nr_utf8_prefix(const char *text, size_t limit) noexcept;

// Counts and sizes, in 32-byte buffers: "1 234 567", "1.5 KB", "unknown".
constexpr size_t kNrNumberBuf = 32;
void nr_fmt_number(char buf[kNrNumberBuf], int64_t value) noexcept;
void nr_fmt_bytes(char buf[kNrNumberBuf], int64_t size) noexcept;

// A CSS font shorthand with its pixel size enlarged by 1.15, in a 64-byte
// buffer: "11px monospace" -> "12.65px monospace".
constexpr size_t kNrFontBuf = 64;
void nr_scale_font_spec(const char *spec, char buf[kNrFontBuf]) noexcept;

// "PK | FK | NOT NULL | distinct=12 | null=0.00"; nothing for null.
void nr_emit_column_flags(nr_out &out, const nolva_render_column *column) noexcept;

// ---- shared element shapes ----

// head + ` cx="…" cy="…" r="…"/>` and a line feed, with `precision` decimals.
void nr_put_circle(nr_out &out, std::string_view head, double cx, double cy, double r,
                   int precision) noexcept;
// head + ` x1="…" y1="…" x2="…" y2="…"/>` and a line feed, two decimals.
void nr_put_line(nr_out &out, std::string_view head, double x1, double y1, double x2,
                 double y2) noexcept;
// head + ` x="…" y="…" text-anchor="middle">`, with `precision` decimals;
// the caller writes the content and the end tag.
void nr_put_text_start(nr_out &out, std::string_view head, double x, double y,
                       int precision) noexcept;
// ` name="` + escaped value + `"`.
void nr_put_attr(nr_out &out, std::string_view name, const char *value) noexcept;

// ---- document sections, in document order ----

void nr_emit_stylesheet(const nolva_render_ctx *ctx, nr_out &out) noexcept;
void nr_emit_foundation(const nolva_render_ctx *ctx, nr_out &out) noexcept;
void nr_emit_schema_rings(const nolva_render_ctx *ctx, nr_out &out) noexcept;
void nr_emit_edges(const nolva_render_ctx *ctx, nr_out &out) noexcept;
void nr_emit_nodes(const nolva_render_ctx *ctx, nr_out &out) noexcept;
// The column orbits, chords and column groups of one node that has columns.
void nr_emit_column_orbits(const nolva_render_ctx *ctx, const nolva_render_node &node,
                           nr_out &out) noexcept;

// The whole document.
void nr_emit_document(const nolva_render_ctx *ctx, nr_out &out) noexcept;

#endif
