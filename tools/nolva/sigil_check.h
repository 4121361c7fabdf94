// The findings of one sigil metadata file, read through the library's sigil
// family, in the order the library reported them, with what the tool adds
// about the bytes the library does not read (a NUL byte, a byte-order mark).
#ifndef NOLVA_TOOLS_SIGIL_CHECK_H
#define NOLVA_TOOLS_SIGIL_CHECK_H

#include <cstdint>
#include <string>
#include <vector>

namespace nolva::cli {

enum class FindingLevel { error, warning, note };

struct SigilFinding {
    FindingLevel level = FindingLevel::warning;
    std::string kind;      // "syntax", "type", ... as the library names it
    uint32_t line = 0;     // 0: no line
    uint32_t column = 0;   // 0: no column; else 1-based, counted in bytes
    std::string message;
};

struct SigilReport {
    std::string path;      // as the user named it; "<stdin>" for "-"
    bool has_errors = false;
    std::vector<SigilFinding> findings;
    std::string bytes;     // the file as it was checked (empty when unreadable)
};

// Reads `path` ("-": standard input) once and parses and validates those
// bytes, leniently or in the strict mode.
SigilReport check_sigil_file(const std::string &path, bool strict);

// "error", "warning" or "note".
const char *level_word(FindingLevel level);

}  // namespace nolva::cli

#endif
