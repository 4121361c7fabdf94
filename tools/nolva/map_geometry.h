// The geometry of a laid-out render context as the readability measures
// see it (tables, their names, straight keys and loops, the canvas), and
// the extents of a table with its name.
#ifndef NOLVA_TOOLS_MAP_GEOMETRY_H
#define NOLVA_TOOLS_MAP_GEOMETRY_H

#include <nolva_render.h>

#include "map_measures.h"

namespace nolva::cli {

measure::Geometry map_geometry(const nolva_render_ctx &ctx);

// The box that a table's circle and its name below it take together.
measure::Box table_extent(const nolva_render_node &node);

// The node at an edge's end, by its stored index; -1 when unresolved.
int32_t edge_end(const nolva_render_ctx &ctx, int32_t index);

}  // namespace nolva::cli

#endif
