// Text packed for an HTML page: gzip-compressed, then base64-encoded, so
// that it takes a fraction of its size and can stand in any element.
#ifndef NOLVA_TOOLS_VIEWER_PACKING_H
#define NOLVA_TOOLS_VIEWER_PACKING_H

#include <optional>
#include <string>
#include <string_view>

namespace nolva::viewer {

// Appends `text`, gzip-compressed and base64-encoded, to `out`.
void append_packed(std::string &out, std::string_view text);

// The inverse: the text, or nothing when `packed` is not valid base64 of one
// whole gzip stream.
std::optional<std::string> unpack(std::string_view packed);

}  // namespace nolva::viewer

#endif
