// The text form of `nolva sigil check`: each finding as the library's
// diagnostics printer writes it (header, snippet with caret, suggestion),
// byte for byte, but with the source line taken from the bytes already read
// instead of re-reading the file from its start for every finding. So a file
// with a million findings prints in time linear in its size.
#ifndef NOLVA_TOOLS_SIGIL_TEXT_H
#define NOLVA_TOOLS_SIGIL_TEXT_H

#include <qel_diagnostic.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nolva::cli {

// The lines of a file's bytes, split where qel_read_source_line splits them.
class SourceLines {
public:
    explicit SourceLines(std::string_view bytes);
    // The text that qel_read_source_line gives for the 1-based `line`
    // (without LF and CR, ending at a NUL byte), or nullopt where it gives
    // null.
    std::optional<std::string> line(uint32_t line) const;

private:
    std::string_view bytes_;
    std::vector<size_t> starts_;  // offset of each line's first byte
};

// Appends to `out` the bytes qel_diagnostic_emit writes for `diag` with the
// colour decision `colour`, the snippet's source line coming from `lines`
// (nullptr: as if the file could not be read).
void append_diagnostic(std::string &out, const qel_diagnostic &diag, bool colour, const SourceLines *lines);

// Appends `text` with every control character shown as qel_diagnostic_emit
// shows it: "\x1b" for C0 controls other than TAB and for DEL, "\u0085" for
// the UTF-8 encoded C1 controls.
void append_visible(std::string &out, std::string_view text);

}  // namespace nolva::cli

#endif
