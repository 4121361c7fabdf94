// Text from callers and source files, written so that no control character
// reaches the terminal raw: a C0 control other than TAB, and DEL, are shown
// as "\x1b"-style escapes; a C1 control (the code points U+0080 to U+009F,
// encoded in UTF-8 as C2 80 to C2 9F) as "\u0085"-style escapes. Every
// other byte, invalid UTF-8 included, is written unchanged. A raw byte 0x80
// to 0x9F is a continuation byte of a multi-byte character in UTF-8 text,
// not a control, and stays as it is.
#include <cstdio>
#include <cstring>

#include "diag_internal.h"

namespace nolva::diag {

Control qd_control_at(const char *text) noexcept {
    const auto c = static_cast<unsigned char>(text[0]);
    if ((c < 0x20 && c != '\t' && c != '\0') || c == 0x7F) return {1, 4};
    if (c == 0xC2) {
        const auto next = static_cast<unsigned char>(text[1]);
        if (next >= 0x80 && next <= 0x9F) return {2, 6};
    }
    return {0, 1};
}

void qd_write_visible(std::FILE *out, const char *text) noexcept {
    if (text == nullptr) return;
    const char *run = text;
    const char *pos = text;
    for (;;) {
        // Fast path: bytes that can never begin a control.
        while (*pos != '\0') {
            const auto c = static_cast<unsigned char>(*pos);
            if (c < 0x20 || c == 0x7F || c == 0xC2) break;
            ++pos;
        }
        if (*pos == '\0') break;
        const Control control = qd_control_at(pos);
        if (control.bytes == 0) {
            ++pos;
            continue;
        }
        if (pos > run) std::fwrite(run, 1, static_cast<size_t>(pos - run), out);
        const auto c = static_cast<unsigned char>(pos[control.bytes - 1]);
        if (control.bytes == 1) {
            std::fprintf(out, "\\x%02x", c);
        } else {
            std::fprintf(out, "\\u%04x", c);
        }
        pos += control.bytes;
        run = pos;
    }
    if (pos > run) std::fwrite(run, 1, static_cast<size_t>(pos - run), out);
}

}  // namespace nolva::diag
