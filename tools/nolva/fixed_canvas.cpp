#include "fixed_canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "map_geometry.h"

namespace nolva::cli {

namespace {

// The ring layout's own figures: a schema reaches its largest member plus
// its ring radius plus 64; the canvas keeps 48 beyond; the fixed canvas's
// orbit is at most 0.55 of the orbit option; neighbouring clusters keep 72
// between them.
constexpr double kReachMargin = 64;
constexpr double kCanvasMargin = 48;
constexpr double kFixedOrbitShare = 0.55;
constexpr double kClusterGap = 72;

}  // namespace

void fit_fixed_canvas(nolva_render_ctx &ctx) {
    const uint32_t S = ctx.schema_count;
    if (S == 0) return;
    std::vector<double> reach(S, 0);
    double R = 0;
    for (uint32_t s = 0; s < S; ++s) {
        const nolva_render_schema &schema = ctx.schemas[s];
        double maxr = 0;
        for (uint32_t j = 0; j < schema.member_count; ++j) {
            maxr = std::max(maxr, ctx.nodes[schema.member_indices[j]].radius);
        }
        reach[s] = maxr + schema.ring_radius + kReachMargin;
        R = std::max(R, reach[s]);
    }
    // Names wider than the margin beyond the outermost tables.
    double extra = 0;
    for (uint32_t i = 0; i < ctx.node_count; ++i) {
        const measure::Box box = table_extent(ctx.nodes[i]);
        const double half = (box.x1 - box.x0) / 2;
        extra = std::max(extra, half - (kReachMargin + kCanvasMargin) + 8);
    }
    double orbit = 0;
    if (S > 1) {
        const double c = 2 * std::sin(std::numbers::pi / S);
        for (uint32_t j = 0; j < S; ++j) {
            orbit = std::max(orbit, (reach[j] + reach[(j + 1) % S] + kClusterGap) / c);
        }
        // A little beyond, so that rounding cannot pull the orbit below it.
        ctx.options.orbit_radius = std::max(ctx.options.orbit_radius, (orbit + 1) / kFixedOrbitShare);
    }
    const double side = std::ceil(2 * (R + kCanvasMargin + orbit + extra)) + 4;
    const uint32_t fit = side < 4294967295.0 ? static_cast<uint32_t>(side) : UINT32_MAX;
    ctx.options.width = std::max(ctx.options.width, fit);
    ctx.options.height = std::max(ctx.options.height, fit);
}

}  // namespace nolva::cli
