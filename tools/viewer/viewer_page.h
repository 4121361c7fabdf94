// The viewer page, cut at the places where make_html fills in the title and
// the map. The build generates the definition from page.html, viewer.css and
// the script pieces (see embed.cmake and CMakeLists.txt).
#ifndef NOLVA_TOOLS_VIEWER_PAGE_H
#define NOLVA_TOOLS_VIEWER_PAGE_H

#include <array>
#include <string_view>

namespace nolva::viewer::page {

// pieces[0] <title> pieces[1] <the map's data blocks> pieces[2]
extern const std::array<std::string_view, 3> pieces;

}  // namespace nolva::viewer::page

#endif
