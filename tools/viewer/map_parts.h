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

// The drawing of split_map cut once more, so that the page can carry the
// tables and the keys apart from the rest and the viewer can leave them
// unread until it shows them: `skeleton` is `base` without the keys' runs of
// elements and the tables' runs; each key's text and each table's text (its
// wrap up to the next table's) goes back at `keys_at` and `tables_at`.
struct MapLayers {
    std::string skeleton;
    std::size_t keys_at = 0;
    std::size_t tables_at = 0;
    std::vector<std::string_view> keys;   // views into base, in map order
    std::vector<std::string_view> tables; // views into base, in map order
};

// Cuts a drawing (split_map's base) into layers. Returns nothing when it is
// not laid out the way the library writes it or would not join back into
// exactly `base`.
std::optional<MapLayers> split_layers(std::string_view base);

// The inverse of split_layers; nothing when the offsets do not fit.
std::optional<std::string> join_layers(std::string_view skeleton, std::size_t keys_at,
                                       std::span<const std::string_view> keys, std::size_t tables_at,
                                       std::span<const std::string_view> tables);

// The inverse of split_map: puts each table's orbits back before its name
// label. Returns nothing when `base` does not have one table per entry of
// `columns` or lacks a label where orbits go back.
std::optional<std::string> join_map(std::string_view base, std::span<const std::string_view> columns);

}  // namespace nolva::viewer

#endif
