// The source snippet under a positioned diagnostic:
//
//       --> src/m.q:12:5
//          |
//       12 | let x = 1
//          |     ^
//
// The gutter is as wide as the printed line number (at least four digits)
// plus one blank, so the three bars stand in one column and the caret stands
// under the character the column marks. The caret line reproduces TABs of the
// source and gives one filler per character, not per byte, so multi-byte
// UTF-8 text does not push the caret to the right. Control characters of the
// source are shown as visible escapes ("\x1b"), and the caret line gives
// such an escape as many blanks as it is wide, so the caret still stands
// under the character the column marks.
#include <cstdlib>
#include <cstring>

#include "diag_internal.h"
#include "qel_diagnostic.h"

namespace nolva::diag {

namespace {

// Collects bytes in a fixed block and writes them out in large pieces, so a
// caret line under a huge source line costs a few writes, not one per byte.
class PieceWriter {
public:
    explicit PieceWriter(std::FILE *out) noexcept : out_(out) {}
    ~PieceWriter() { flush(); }
    PieceWriter(const PieceWriter &) = delete;
    PieceWriter &operator=(const PieceWriter &) = delete;

    void put(char c) noexcept {
        if (used_ == sizeof block_) flush();
        block_[used_++] = c;
    }
    void put_repeated(char c, size_t count) noexcept {
        while (count-- > 0) put(c);
    }
    void put(const char *text) noexcept {
        for (; *text != '\0'; ++text) put(*text);
    }
    void flush() noexcept {
        if (used_ > 0) std::fwrite(block_, 1, used_, out_);
        used_ = 0;
    }

private:
    std::FILE *out_;
    char block_[4096];
    size_t used_ = 0;
};

// Width of the line number as "%4u" prints it.
size_t number_width(uint32_t line) noexcept {
    size_t digits = 1;
    for (uint32_t rest = line / 10; rest != 0; rest /= 10) ++digits;
    return digits < 4 ? 4 : digits;
}

bool is_utf8_continuation(char c) noexcept {
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

// The caret line: gutter, bar, then one filler for every character that
// starts within the first column - 1 bytes of the text (at most all of it),
// a TAB for a TAB and otherwise blanks as wide as the character is shown;
// then the caret.
void write_caret_line(std::FILE *out, size_t gutter, const char *text, uint32_t column) noexcept {
    PieceWriter writer(out);
    writer.put_repeated(' ', gutter);
    writer.put("| ");
    if (column >= 2) {
        const size_t covered = ::strnlen(text, static_cast<size_t>(column) - 1);
        for (size_t i = 0; i < covered; ++i) {
            if (is_utf8_continuation(text[i])) continue;
            if (text[i] == '\t') {
                writer.put('\t');
            } else {
                writer.put_repeated(' ', qd_control_at(text + i).width);
            }
        }
    }
    writer.put("^\n");
}

}  // namespace

void qd_write_snippet(std::FILE *out, const char *file, uint32_t line, uint32_t column) noexcept {
    char *text = qel_read_source_line(file, line);
    if (text == nullptr) return;
    const size_t gutter = number_width(line) + 1;
    std::fputs("  --> ", out);
    qd_write_visible(out, file);
    std::fprintf(out, ":%u:%u\n", line, column);
    std::fprintf(out, "%*s|\n", static_cast<int>(gutter), "");
    std::fprintf(out, "%4u | ", line);
    qd_write_visible(out, text);
    std::fputc('\n', out);
    write_caret_line(out, gutter, text, column);
    std::free(text);
}

}  // namespace nolva::diag
