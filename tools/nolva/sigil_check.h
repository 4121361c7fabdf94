// The findings of one sigil metadata file, read through the library's sigil
// family, in the order the library reported them.
#ifndef NOLVA_TOOLS_SIGIL_CHECK_H
#define NOLVA_TOOLS_SIGIL_CHECK_H

#include <cstdint>
#include <string>
#include <vector>

namespace nolva::cli {

struct SigilFinding {
    bool error = false;    // false: a warning
    std::string kind;      // "syntax", "type", ... as the library names it
    uint32_t line = 0;     // 0: no line
    uint32_t column = 0;   // 0: no column
    std::string message;
};

struct SigilReport {
    std::string path;
    bool has_errors = false;
    std::vector<SigilFinding> findings;
};

// Parses and validates `path`, leniently or in the strict mode.
SigilReport check_sigil_file(const std::string &path, bool strict);

}  // namespace nolva::cli

#endif
