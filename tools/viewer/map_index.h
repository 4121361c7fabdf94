// A compact index of a map's tables and keys, made when the page is written
// so that the viewer can draw the map from afar, search it and follow its
// keys without reading the drawing itself.
#ifndef NOLVA_TOOLS_VIEWER_MAP_INDEX_H
#define NOLVA_TOOLS_VIEWER_MAP_INDEX_H

#include <optional>
#include <string>

#include "viewer/map_parts.h"

namespace nolva::viewer {

// The index as JSON:
//   {"schemas": [name, ...],
//    "tables": [name, schema, x, y, r, kind, rows, ...],   seven entries a table
//    "keys": [from, to, inferred, ...]}                     three entries a key
// `schema` indexes "schemas"; `kind` is the table's type ("table", "view",
// ...); `rows` its estimated rows or null; `from` and `to` index the tables
// (-1 when a key's end is not among them); `inferred` is 1 or 0, or -1 for a
// key drawn by no shape the viewer knows, which it leaves out. Returns
// nothing when a table does not name itself and its schema or has no circle:
// such a map is read by the viewer from its drawing.
std::optional<std::string> map_index(const MapLayers &layers);

}  // namespace nolva::viewer

#endif
