// A minimal JSON writer for the machine-readable outputs of nolva.
#ifndef NOLVA_TOOLS_JSON_H
#define NOLVA_TOOLS_JSON_H

#include <string>
#include <string_view>

namespace nolva::cli {

// `text` as a JSON string literal, quotes included. Control characters (C0,
// DEL and the C1 controls U+0080 to U+009F) are escaped; bytes that are not
// valid UTF-8 become U+FFFD, so the document stays valid whatever a file
// holds.
std::string json_string(std::string_view text);

}  // namespace nolva::cli

#endif
