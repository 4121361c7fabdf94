// The geometry of a schema map read back from its SVG document: the canvas
// (viewBox), each table's circle and name, each key's line or loop, and the
// name font from the stylesheet. Also the keys' ends by table id, so that a
// test can check that every key of the catalog is on the map.
#ifndef NOLVA_TOOLS_SVG_GEOMETRY_H
#define NOLVA_TOOLS_SVG_GEOMETRY_H

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "map_measures.h"

namespace nolva::measure {

struct SvgMap {
    Geometry geometry;
    std::vector<std::string> table_ids;                        // "schema.name", in node order
    std::vector<std::pair<std::string, std::string>> key_ends;  // data-fk-from, data-fk-to
};

// Parses an SVG map. Returns false with a reason in `error` when the text
// is not a well-formed map document.
bool read_svg_map(std::string_view svg, SvgMap &out, std::string &error);

// Positions that Graphviz's "plain" output gives to the nodes of a graph
// written by to_dot(), as a geometry whose keys are straight lines between
// them (inches become points; the names are left out).
bool read_graphviz_plain(std::string_view plain, const SvgMap &map, Geometry &out, std::string &error);

// The map's tables and keys as an undirected Graphviz graph: node "nI" for
// table I, sized like its circle, without labels; loops left out.
std::string to_dot(const SvgMap &map);

}  // namespace nolva::measure

#endif
