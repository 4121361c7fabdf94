// The interactive map viewer: one self-contained HTML page around an SVG map.
#ifndef NOLVA_TOOLS_VIEWER_H
#define NOLVA_TOOLS_VIEWER_H

#include <optional>
#include <string>
#include <string_view>

namespace nolva::viewer {

// Wraps `svg` (a map exactly as the library wrote it) into one HTML page with
// the viewer's CSS and JavaScript inline; the page needs no other file and no
// network. The map travels packed (see viewer.cpp). `title` is plain text
// (escaped here).
std::string make_html(std::string_view svg, std::string_view title);

// The map a page made by make_html carries, byte for byte; nothing when the
// page holds no map or a damaged one.
std::optional<std::string> extract_map(std::string_view page);

}  // namespace nolva::viewer

#endif
