// The interactive map viewer: one self-contained HTML page around an SVG map.
#ifndef NOLVA_TOOLS_VIEWER_H
#define NOLVA_TOOLS_VIEWER_H

#include <string>
#include <string_view>

namespace nolva::viewer {

// Wraps `svg` (a map exactly as the library wrote it) into one HTML page with
// the viewer's CSS and JavaScript inline; the page needs no other file and no
// network. `title` is plain text (escaped here).
std::string make_html(std::string_view svg, std::string_view title);

// Whether `svg` can travel in the page as a data block (the fast path); when
// it cannot, make_html places it as inline markup. Exposed for tests.
bool fits_data_block(std::string_view svg);

}  // namespace nolva::viewer

#endif
