// The ring layout: each schema becomes a circle of its tables, and the schema
// centres sit evenly on one orbit around the canvas centre. Deterministic:
// the same context always gives the same positions.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "render_internal.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kStartAngle = -std::numbers::pi / 2.0;  // straight up
constexpr double kArcFactor = 2.5;         // arc claimed per member: 2.5 r + 18
constexpr double kArcExtra = 18.0;
constexpr double kMinRingShare = 0.48;     // smallest ring as a share of schema_radius
constexpr double kRingClearance = 28.0;    // beyond the largest member
constexpr double kReachMargin = 64.0;
constexpr double kCanvasMargin = 48.0;
constexpr double kFixedOrbitShare = 0.55;  // largest orbit of the fixed canvas
constexpr double kMinOrbitGap = 320.0;     // smallest orbit beyond R when spread out
constexpr double kClusterGap = 72.0;       // between neighbouring clusters
constexpr double kSpreadMargin = 220.0;
constexpr double kPhaseStep = 0.28;        // per schema

double node_radius(const nolva_render_options &o, int64_t rows) noexcept {
    if (rows <= 0) return o.min_node_radius;
    const double t = std::log1p(static_cast<double>(rows)) /
                     std::log1p(static_cast<double>(o.reference_rows));
    const double v = o.min_node_radius + t * (o.max_node_radius - o.min_node_radius);
    if (v < o.min_node_radius) return o.min_node_radius;
    if (v > o.max_node_radius) return o.max_node_radius;
    return v;
}

// Largest member radius of a schema (0 without members).
double max_member_radius(const nolva_render_ctx *ctx, const nolva_render_schema &s) noexcept {
    double maxr = 0;
    for (uint32_t j = 0; j < s.member_count; ++j) {
        maxr = std::max(maxr, ctx->nodes[s.member_indices[j]].radius);
    }
    return maxr;
}

double reach(const nolva_render_ctx *ctx, const nolva_render_schema &s) noexcept {
    return max_member_radius(ctx, s) + s.ring_radius + kReachMargin;
}

// 2 * needed rounded up, saturated to the range of the canvas fields.
uint32_t canvas_side(double needed) noexcept {
    const double side = std::ceil(2.0 * needed);
    if (!(side < 4294967295.0)) return UINT32_MAX;
    return static_cast<uint32_t>(side);
}

}  // namespace

extern "C" void nolva_render_compute_layout(nolva_render_ctx *ctx) {
    if (ctx == nullptr || ctx->schema_count == 0) return;
    nolva_render_options &o = ctx->options;
    const uint32_t S = ctx->schema_count;

    // 1. Radii the caller left open.
    for (uint32_t i = 0; i < ctx->node_count; ++i) {
        nolva_render_node &n = ctx->nodes[i];
        if (n.radius <= 0) n.radius = node_radius(o, n.row_estimate);
    }

    // 2. Ring radius of every schema, and the largest reach R.
    double R = 0;
    for (uint32_t s = 0; s < S; ++s) {
        nolva_render_schema &schema = ctx->schemas[s];
        double arc = 0;
        for (uint32_t j = 0; j < schema.member_count; ++j) {
            arc += kArcFactor * ctx->nodes[schema.member_indices[j]].radius + kArcExtra;
        }
        arc /= kTwoPi;
        const double maxr = max_member_radius(ctx, schema);
        schema.ring_radius = std::max({kMinRingShare * o.schema_radius, arc, maxr + kRingClearance});
        R = std::max(R, maxr + schema.ring_radius + kReachMargin);
    }

    // 3./4. Orbit and canvas centre.
    double orbit;
    double cx = o.width / 2.0;
    double cy = o.height / 2.0;
    if (!o.show_schema_rings) {
        if (S == 1) {
            orbit = 0;
        } else {
            const double a = std::min(o.width, o.height) / 2.0 - R - kCanvasMargin;
            orbit = a < 0 ? 0 : std::min(a, kFixedOrbitShare * o.orbit_radius);
        }
    } else {
        orbit = std::max(o.orbit_radius, R + kMinOrbitGap);
        if (S >= 2) {
            const double c = 2.0 * std::sin(std::numbers::pi / S);
            for (uint32_t j = 0; j < S; ++j) {
                const uint32_t k = (j + 1) % S;
                const double need =
                    (reach(ctx, ctx->schemas[k]) + reach(ctx, ctx->schemas[j]) + kClusterGap) / c;
                orbit = std::max(orbit, need);
            }
        }
        const double needed = R + orbit + kSpreadMargin + kCanvasMargin;
        if (o.width / 2.0 < needed) {
            const uint32_t side = canvas_side(needed);
            o.width = side;
            o.height = side;
            cx = side / 2.0;
            cy = side / 2.0;
        }
    }

    // 5. Schema centres clockwise from the top; members around each centre.
    for (uint32_t s = 0; s < S; ++s) {
        nolva_render_schema &schema = ctx->schemas[s];
        const double alpha = (s * kTwoPi) / S + kStartAngle;
        schema.cx = cx + orbit * std::cos(alpha);
        schema.cy = cy + orbit * std::sin(alpha);
        const double phase = kPhaseStep * s + kStartAngle;
        const uint32_t m = schema.member_count;
        for (uint32_t j = 0; j < m; ++j) {
            const double theta = (j * kTwoPi) / m + phase;
            nolva_render_node &n = ctx->nodes[schema.member_indices[j]];
            n.x = schema.cx + schema.ring_radius * std::cos(theta);
            n.y = schema.cy + schema.ring_radius * std::sin(theta);
        }
    }
}
