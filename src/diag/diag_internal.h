// Internal pieces of the diagnostics printer, shared by its source files.
#ifndef NOLVA_DIAG_INTERNAL_H
#define NOLVA_DIAG_INTERNAL_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace nolva::diag {

// The message printed by the error forms when the caller passes none.
inline constexpr const char *kUnknownError = "unknown error";

// `text`, or `fallback` when `text` is null.
constexpr const char *qd_or(const char *text, const char *fallback) noexcept {
    return text != nullptr ? text : fallback;
}

// Fills a qel_diagnostic with these fields (zeros elsewhere) and emits it.
void qd_emit_fields(uint32_t level, const char *message, const char *file, uint32_t line,
                    uint32_t column, const char *suggestion, const char *code_text) noexcept;

// Writes the source snippet of a positioned diagnostic to `out`: the
// "  --> file:line:column" line, an empty bar line, the numbered source line
// and the caret line, all bars in one column. Writes nothing when the line
// cannot be read.
void qd_write_snippet(std::FILE *out, const char *file, uint32_t line, uint32_t column) noexcept;

// A control character at the start of a text: how many bytes it takes
// (0: the text does not start with one) and how many characters its visible
// escape takes on screen (1 when it is no control).
struct Control {
    size_t bytes;
    size_t width;
};
Control qd_control_at(const char *text) noexcept;

// Writes `text` (null: nothing) with every control character shown as a
// visible escape: "\x1b" for C0 controls other than TAB and for DEL,
// "\u0085" for the UTF-8 encoded C1 controls U+0080 to U+009F.
void qd_write_visible(std::FILE *out, const char *text) noexcept;

}  // namespace nolva::diag

#endif
