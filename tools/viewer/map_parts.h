// A map cut into the drawing without the tables' column orbits and the
// orbits of each table, so that a page can carry them apart: the viewer
// reads the drawing at once and the orbits only of the tables it shows close
// up. Joining the parts gives back the map byte for byte.
#ifndef NOLVA_TOOLS_VIEWER_MAP_PARTS_H
#define NOLVA_TOOLS_VIEWER_MAP_PARTS_H

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nolva::viewer {

struct MapParts {
    std::string base;                      // the map with every table's orbits cut out
    std::vector<std::string_view> columns; // per table, in map order: its orbits (views into the map), or empty
};

// Cuts `svg` as the library lays it out, line by line: each table's run of
// elements, from its `system-node-wrap` group to the next, holds its column
// orbits from the first `col-orbit` circle up to its name label. Returns
// nothing for a map laid out otherwise, or whose parts would not join back
// into exactly `svg`.
std::optional<MapParts> split_map(std::string_view svg);

// The inverse of split_map: puts each table's orbits back before its name
// label. Returns nothing when `base` does not have one table per entry of
// `columns` or lacks a label where orbits go back.
std::optional<std::string> join_map(std::string_view base, std::span<const std::string_view> columns);

}  // namespace nolva::viewer

#endif
