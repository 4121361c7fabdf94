// The interactive map viewer: one self-contained HTML page around an SVG map.
#ifndef NOLVA_TOOLS_VIEWER_H
#define NOLVA_TOOLS_VIEWER_H

#include <string>
#include <string_view>

namespace nolva::viewer {

// Wraps `svg` (a map exactly as the library wrote it) into one HTML page with
// the viewer's CSS and JavaScript inline. `title` is plain text (escaped here).
std::string make_html(std::string_view svg, std::string_view title);

}  // namespace nolva::viewer

#endif
