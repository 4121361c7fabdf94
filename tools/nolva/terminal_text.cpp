/*
 * Rewrites text for printing by walking it one sequence at a time: utf8_length measures the
 * well-formed UTF-8 sequence at each position. Printable characters are copied unchanged, while C0
 * controls other than TAB, DEL, UTF-8-encoded C1 controls and bytes outside any valid sequence
 * become hex escapes built by append_escape.
 */
#include "terminal_text.h"

namespace nolva::cli {

namespace {

// Length of the valid UTF-8 sequence at the start of `s`, or 0.
size_t utf8_length(std::string_view s) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    auto continuation = [&](size_t i) { return i < s.size() && (byte(i) & 0xC0) == 0x80; };
    unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(1) || !continuation(2)) return 0;
        if (lead == 0xE0 && byte(1) < 0xA0) return 0;   // overlong
        if (lead == 0xED && byte(1) >= 0xA0) return 0;  // surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
        if (lead == 0xF0 && byte(1) < 0x90) return 0;   // overlong
        if (lead == 0xF4 && byte(1) >= 0x90) return 0;  // beyond U+10FFFF
        return 4;
    }
    // Leads 0x80..0xC1 (continuation bytes or starts of overlong two-byte forms) and 0xF5..0xFF
    // end here as invalid.
    return 0;
}

void append_escape(std::string &out, const char *prefix, unsigned value, int digits) {
    static const char hex[] = "0123456789abcdef";
    out += prefix;
    // Emits `digits` hex digits from the highest nibble down; for value 0x1b with 2 digits, the
    // shifts are 4 then 0, giving "1b".
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += hex[(value >> shift) & 15];
}

}  // namespace

std::string visible(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length = utf8_length(text.substr(i));
        if (length == 0) {
            // Only the bad byte is escaped and the scan resumes at the next byte, so an invalid
            // lead does not swallow valid bytes after it.
            append_escape(out, "\\x", c, 2);
            ++i;
        } else if (length == 1) {
            if ((c < 0x20 && c != '\t') || c == 0x7F) {
                append_escape(out, "\\x", c, 2);
            } else {
                out += static_cast<char>(c);
            }
            ++i;
        } else {
            unsigned second = static_cast<unsigned char>(text[i + 1]);
            if (c == 0xC2 && second <= 0x9F) {  // U+0080..U+009F
                append_escape(out, "\\u00", second, 2);
            } else {
                out.append(text.substr(i, length));
            }
            i += length;
        }
    }
    return out;
}

}  // namespace nolva::cli
