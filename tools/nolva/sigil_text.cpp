/*
 * Produces in memory the bytes the library's diagnostic printer would write. SourceLines indexes
 * line starts once per file, so each finding fetches its line without rescanning.
 * append_diagnostic writes the header, then an optional snippet with a caret, then optional
 * suggestion lines. append_visible escapes control characters as found by control_at. The caret
 * padding uses the same control_at widths, so the caret stays under the right character of the
 * escaped line.
 */
#include "sigil_text.h"

#include <cstdio>

namespace nolva::cli {

namespace {

struct Control {
    size_t bytes;  // 0: no control character here
    size_t width;  // characters of its visible form
};

Control control_at(std::string_view text, size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\t') || c == 0x7F) return {1, 4};
    if (c == 0xC2 && i + 1 < text.size()) {
        const auto next = static_cast<unsigned char>(text[i + 1]);
        if (next >= 0x80 && next <= 0x9F) return {2, 6};
    }
    return {0, 1};
}

// The printer's level colours; the word comes from the library.
const char *level_colour(uint32_t level) {
    switch (level) {
        case QEL_DIAG_ERROR: return "\x1b[31m";
        case QEL_DIAG_WARNING: return "\x1b[33m";
        case QEL_DIAG_NOTE: return "\x1b[36m";
        case QEL_DIAG_HINT: return "\x1b[32m";
        default: return "";
    }
}

bool has_text(const char *text) { return text != nullptr && text[0] != '\0'; }

// `value` in decimal, right-aligned in `width` characters.
void append_number(std::string &out, uint32_t value, size_t width = 0) {
    // Ten digits hold the largest uint32_t, 4294967295.
    char digits[10];
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (width > count) out.append(width - count, ' ');
    while (count > 0) out += digits[--count];
}

size_t number_width(uint32_t line) {
    size_t digits = 1;
    for (uint32_t rest = line / 10; rest != 0; rest /= 10) ++digits;
    // Lines below 10000 get a 4-wide gutter, matching the 4-wide number in the source row.
    return digits < 4 ? 4 : digits;
}

void append_snippet(std::string &out, const qel_diagnostic &diag, const std::string &text) {
    const size_t gutter = number_width(diag.line) + 1;
    out += "  --> ";
    append_visible(out, diag.file);
    out += ':';
    append_number(out, diag.line);
    out += ':';
    append_number(out, diag.column);
    out += '\n';
    out.append(gutter, ' ');
    out += "|\n";
    append_number(out, diag.line, 4);
    out += " | ";
    append_visible(out, text);
    out += '\n';
    out.append(gutter, ' ');
    out += "| ";
    // One space per code point (continuation bytes skipped), tabs copied and controls padded to
    // their escaped width. For example, "a\x01b" at column 3 gives 1 + 4 spaces, so the caret sits
    // under b.
    if (diag.column >= 2) {
        const size_t covered = std::min(static_cast<size_t>(diag.column) - 1, text.size());
        for (size_t i = 0; i < covered; ++i) {
            if ((static_cast<unsigned char>(text[i]) & 0xC0u) == 0x80u) continue;
            if (text[i] == '\t') {
                out += '\t';
            } else {
                out.append(control_at(text, i).width, ' ');
            }
        }
    }
    out += "^\n";
}

}  // namespace

SourceLines::SourceLines(std::string_view bytes) : bytes_(bytes) {
    // A trailing newline adds a start equal to the size, so the file has one more, empty, line.
    starts_.push_back(0);
    for (size_t at = bytes.find('\n'); at != std::string_view::npos; at = bytes.find('\n', at + 1)) {
        starts_.push_back(at + 1);
    }
}

std::optional<std::string> SourceLines::line(uint32_t line) const {
    if (line == 0 || line > starts_.size()) return std::nullopt;
    const size_t start = starts_[line - 1];
    // Every line but the last ends one byte before the next start, dropping the LF.
    const size_t end = line < starts_.size() ? starts_[line] - 1 : bytes_.size();
    std::string text;
    text.reserve(end - start);
    for (size_t i = start; i < end; ++i) {
        if (bytes_[i] == '\0') break;  // the printer's text is a C string
        if (bytes_[i] != '\r') text += bytes_[i];
    }
    return text;
}

void append_visible(std::string &out, std::string_view text) {
    size_t run = 0;
    for (size_t i = 0; i < text.size();) {
        const Control control = control_at(text, i);
        if (control.bytes == 0) {
            ++i;
            continue;
        }
        out.append(text.substr(run, i - run));
        static constexpr char hex[] = "0123456789abcdef";
        const auto last = static_cast<unsigned char>(text[i + control.bytes - 1]);
        out += control.bytes == 1 ? "\\x" : "\\u00";
        out += hex[last >> 4];
        out += hex[last & 0xF];
        i += control.bytes;
        run = i;
    }
    out.append(text.substr(run));
}

void append_diagnostic(std::string &out, const qel_diagnostic &diag, bool colour, const SourceLines *lines) {
    if (diag.message == nullptr) return;
    // A position needs both a file and a nonzero line; otherwise the header has none and no
    // snippet is drawn.
    const bool positioned = diag.file != nullptr && diag.line != 0;
    out += "qel: ";
    if (positioned) {
        append_visible(out, diag.file);
        out += ':';
        append_number(out, diag.line);
        out += ':';
        append_number(out, diag.column);
        out += ": ";
    }
    const char *word = qel_diagnostic_level_text(diag.level);
    if (colour) {
        out += level_colour(diag.level);
        out += "\x1b[1m";
        out += word;
        out += "\x1b[0m";
    } else {
        out += word;
    }
    out += ": ";
    append_visible(out, diag.message);
    if (has_text(diag.code_text)) {
        out += " [";
        append_visible(out, diag.code_text);
        out += ']';
    }
    out += '\n';
    if (positioned && lines != nullptr) {
        // The snippet is drawn only when the line exists, as a short file gives none.
        if (std::optional<std::string> text = lines->line(diag.line)) append_snippet(out, diag, *text);
    }
    if (has_text(diag.suggestion)) {
        // The record has no hint text of its own; the hint repeats the suggestion.
        out += "   = suggestion: ";
        append_visible(out, diag.suggestion);
        out += "\n   = hint: ";
        append_visible(out, diag.suggestion);
        out += '\n';
    }
}

}  // namespace nolva::cli
