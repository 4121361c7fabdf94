// What the tool does around the library's force-directed layout so that the
// picture reads well: a canvas sized from the number and size of the tables
// before the layout, and afterwards a tidying pass of its own that spreads
// each schema evenly over its area, keeps every table and name apart, and
// fits the canvas to the result so that no name is cut by its edge.
#ifndef NOLVA_TOOLS_FORCE_TIDY_H
#define NOLVA_TOOLS_FORCE_TIDY_H

#include <nolva_render.h>

namespace nolva::cli {

// After a ring layout (which settles the radii): a square canvas with room
// for every table and its name, about three times their total footprint.
uint32_t force_canvas_side(const nolva_render_ctx &ctx);

// After the force layout: relaxes the positions with short-range repulsion,
// the keys as springs and a pull towards each schema's centre (so that a
// schema fills a disc evenly instead of pressing against the canvas
// frame), then separates every table's circle-and-name box from the
// others, fits the canvas around the result with a margin (at least
// min_width x min_height, the map in its middle), and derives the schema
// rings from where the tables came to rest. Deterministic.
void tidy_force_layout(nolva_render_ctx &ctx, uint32_t min_width, uint32_t min_height);

}  // namespace nolva::cli

#endif
