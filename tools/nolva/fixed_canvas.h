// The canvas of a ring map whose schemas are not spread apart
// (--no-schema-rings). The ring layout keeps the caller's canvas in that
// mode, so the tool makes it large enough for every table and name.
#ifndef NOLVA_TOOLS_FIXED_CANVAS_H
#define NOLVA_TOOLS_FIXED_CANVAS_H

#include <nolva_render.h>

namespace nolva::cli {

// After a first ring layout (which settles the radii of the tables and of
// the schema rings): enlarges the canvas and the orbit so that neighbouring
// schemas do not overlap and every table with its name lies on the canvas
// when the layout runs again. A canvas that is large enough is kept.
void fit_fixed_canvas(nolva_render_ctx &ctx);

}  // namespace nolva::cli

#endif
