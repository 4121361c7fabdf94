// The force-directed layout: the ring layout fitted into the caller's canvas,
// relaxed by a spring model. Every pair of tables repels, tables of one
// schema attract a little, foreign keys pull their tables together, a weak
// pull draws everything to the centre, and the step a table may take shrinks
// every iteration. No randomness: the same context and arguments always give
// the same positions, on every x86-64 machine whichever pair kernel runs.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "force_internal.h"
#include "render_internal.h"

namespace {

constexpr uint32_t kRingOnlyNodes = 5;  // graphs this small keep the ring layout
constexpr uint32_t kMaxIterations = 10000;
constexpr double kDefaultTemperature = 0.5;
constexpr double kDefaultCooling = 0.9;
constexpr double kHighestCooling = 0.999;
constexpr uint32_t kZeroCanvasSide = 512;
constexpr double kFirstStepShare = 0.85;  // of the half canvas
constexpr double kMinDistance = 1e-6;     // below this, no pull and no move
constexpr double kCohesion = 0.15;
constexpr double kCentrePull = 0.01;
constexpr double kCentreDeadZone = 1.0;
constexpr double kClampMargin = 14.0;     // beyond a node's radius
constexpr double kClampMarginNoRadius = 30.0;
constexpr double kLowestTemperature = 0.25;
constexpr double kRingClearance = 28.0;
constexpr double kRingSpread = 220.0;     // largest ring beyond schema_radius
constexpr size_t kAlign = 64;             // one cache line, one AVX-512 vector

// The working arrays in one zero-filled block (the call's only allocation),
// aligned by hand so that calloc, and with it allocation-failure injection,
// serves it.
class Workspace {
public:
    Workspace(const Workspace &) = delete;
    Workspace &operator=(const Workspace &) = delete;
    ~Workspace() { std::free(block_); }

    explicit Workspace(uint32_t n) noexcept {
        const size_t slots = nr_force_padded(n);
        if (slots > (SIZE_MAX - kAlign) / (5 * sizeof(double))) return;  // size would wrap
        block_ = std::calloc(1, 5 * slots * sizeof(double) + kAlign);
        if (block_ == nullptr) return;
        const uintptr_t raw = reinterpret_cast<uintptr_t>(block_);
        double *base = reinterpret_cast<double *>((raw + kAlign - 1) & ~(uintptr_t{kAlign} - 1));
        arrays_ = {base, base + slots, base + 2 * slots, base + 3 * slots, base + 4 * slots};
    }

    bool ok() const noexcept { return block_ != nullptr; }
    const nr_force_arrays &arrays() const noexcept { return arrays_; }

private:
    void *block_ = nullptr;
    nr_force_arrays arrays_{};
};

// Shrinks the ring layout's picture uniformly about the centre into the
// caller's canvas and restores the canvas size.
void fit_into(nolva_render_ctx *ctx, double w0, double h0, double w1, double h1) noexcept {
    const double sx = w1 != 0 ? w0 / w1 : 1.0;
    const double sy = h1 != 0 ? h0 / h1 : 1.0;
    const double s = std::min(sx, sy);
    for (uint32_t i = 0; i < ctx->node_count; ++i) {
        nolva_render_node &node = ctx->nodes[i];
        node.x = w0 / 2 + s * (node.x - w1 / 2);
        node.y = h0 / 2 + s * (node.y - h1 / 2);
    }
}

// Foreign keys pull their tables together with d²/k'. Edges whose endpoints
// were not resolved when added, and self-edges, pull nothing.
void edge_forces(const nolva_render_ctx *ctx, const nr_force_arrays &a, uint32_t n,
                 double kp) noexcept {
    for (uint32_t e = 0; e < ctx->edge_count; ++e) {
        const nolva_render_edge &edge = ctx->edges[e];
        if (edge.from_index < 0 || edge.to_index < 0) continue;
        const auto from = static_cast<uint32_t>(edge.from_index);
        const auto to = static_cast<uint32_t>(edge.to_index);
        if (from >= n || to >= n) continue;
        const double dx = a.x[from] - a.x[to];
        const double dy = a.y[from] - a.y[to];
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d < kMinDistance) continue;
        const double f = d * d / kp;
        const double ux = dx / d;
        const double uy = dy / d;
        a.disp_x[from] -= f * ux;
        a.disp_y[from] -= f * uy;
        a.disp_x[to] += f * ux;
        a.disp_y[to] += f * uy;
    }
}

// A pull of one hundredth of the distance towards the centre, none within
// one pixel of it.
void centre_pull(const nr_force_arrays &a, uint32_t n, double cx, double cy) noexcept {
    for (uint32_t i = 0; i < n; ++i) {
        const double gx = cx - a.x[i];
        const double gy = cy - a.y[i];
        if (std::sqrt(gx * gx + gy * gy) > kCentreDeadZone) {
            a.disp_x[i] += kCentrePull * gx;
            a.disp_y[i] += kCentrePull * gy;
        }
    }
}

double clamp_margin(double radius) noexcept {
    return radius > 0 ? radius + kClampMargin : kClampMarginNoRadius;
}

// Each node moves along its displacement by at most the temperature and is
// then kept inside the canvas margins.
void move_and_clamp(const nolva_render_ctx *ctx, const nr_force_arrays &a, uint32_t n, double t,
                    double w0, double h0) noexcept {
    for (uint32_t i = 0; i < n; ++i) {
        const double mx = a.disp_x[i];
        const double my = a.disp_y[i];
        const double m = std::sqrt(mx * mx + my * my);
        double x = a.x[i];
        double y = a.y[i];
        if (m > kMinDistance) {
            const double step = std::min(m, t);
            x += mx / m * step;
            y += my / m * step;
        }
        const double margin = clamp_margin(ctx->nodes[i].radius);
        if (x < margin) {
            x = margin;
        } else if (x > w0 - margin) {
            x = w0 - margin;
        }
        if (y < margin) {
            y = margin;
        } else if (y > h0 - margin) {
            y = h0 - margin;
        }
        a.x[i] = x;
        a.y[i] = y;
    }
}

// Schema centres and ring radii from where the members came to rest.
// Schemas without members keep what the ring layout wrote.
void schema_geometry(nolva_render_ctx *ctx) noexcept {
    const double sr = ctx->options.schema_radius;
    for (uint32_t s = 0; s < ctx->schema_count; ++s) {
        nolva_render_schema &schema = ctx->schemas[s];
        const uint32_t m = schema.member_count;
        if (m == 0) continue;
        double sum_x = 0;
        double sum_y = 0;
        for (uint32_t j = 0; j < m; ++j) {
            const nolva_render_node &node = ctx->nodes[schema.member_indices[j]];
            sum_x += node.x;
            sum_y += node.y;
        }
        schema.cx = sum_x / m;
        schema.cy = sum_y / m;
        double spread = 0;
        double maxr = 0;
        for (uint32_t j = 0; j < m; ++j) {
            const nolva_render_node &node = ctx->nodes[schema.member_indices[j]];
            const double dx = node.x - schema.cx;
            const double dy = node.y - schema.cy;
            spread = std::max(spread, std::sqrt(dx * dx + dy * dy));
            maxr = std::max(maxr, node.radius);
        }
        double ring = spread + maxr + kRingClearance;
        if (ring < sr) ring = sr;
        if (ring > sr + kRingSpread) ring = sr + kRingSpread;
        schema.ring_radius = ring;
    }
}

}  // namespace

void nr_compute_layout_force_with(nolva_render_ctx *ctx, uint32_t iterations,
                                  double initial_temperature, double cooling,
                                  nr_force_kernel kernel) noexcept {
    if (ctx == nullptr) return;
    // Argument corrections; comparisons written so that NaN passes unchanged.
    if (iterations > kMaxIterations) iterations = kMaxIterations;
    if (iterations == 0) iterations = 1;
    if (initial_temperature <= 0) initial_temperature = kDefaultTemperature;
    if (cooling <= 0) {
        cooling = kDefaultCooling;
    } else if (cooling >= 1) {
        cooling = kHighestCooling;
    }

    const uint32_t n = ctx->node_count;
    if (n == 0) return;
    if (n <= kRingOnlyNodes) {
        nolva_render_compute_layout(ctx);
        return;
    }

    // Seed from the ring layout, fitted into the caller's canvas.
    const uint32_t w0_side = ctx->options.width != 0 ? ctx->options.width : kZeroCanvasSide;
    const uint32_t h0_side = ctx->options.height != 0 ? ctx->options.height : kZeroCanvasSide;
    nolva_render_compute_layout(ctx);
    const double w0 = w0_side;
    const double h0 = h0_side;
    if (ctx->options.width != w0_side || ctx->options.height != h0_side) {
        fit_into(ctx, w0, h0, ctx->options.width, ctx->options.height);
        ctx->options.width = w0_side;
        ctx->options.height = h0_side;
    }

    const double k = std::sqrt(w0 * h0 / n);
    const double kp = k > kMinDistance ? k : 1.0;
    double t = initial_temperature * kFirstStepShare * std::min(w0, h0) / 2;

    Workspace work(n);
    if (!work.ok()) {
        nr_fail(ctx, "force layout: displacement allocation failed");
        return;
    }
    const nr_force_arrays &a = work.arrays();
    const size_t padded = nr_force_padded(n);
    for (uint32_t i = 0; i < n; ++i) {
        const nolva_render_node &node = ctx->nodes[i];
        a.x[i] = node.x;
        a.y[i] = node.y;
        a.schema[i] = node.schema_index >= 0 ? static_cast<double>(node.schema_index)
                                             : std::numeric_limits<double>::quiet_NaN();
    }
    for (size_t i = n; i < padded; ++i) a.schema[i] = std::numeric_limits<double>::quiet_NaN();

    const double k2 = k * k;
    const double cohesion = kCohesion / kp;
    for (uint32_t it = 0; it < iterations; ++it) {
        std::memset(a.disp_x, 0, padded * sizeof(double));
        std::memset(a.disp_y, 0, padded * sizeof(double));
        nr_force_pairs(kernel, a, n, k2, cohesion);
        edge_forces(ctx, a, n, kp);
        centre_pull(a, n, w0 / 2, h0 / 2);
        move_and_clamp(ctx, a, n, t, w0, h0);
        t *= cooling;
        if (t < kLowestTemperature) t = kLowestTemperature;
    }

    for (uint32_t i = 0; i < n; ++i) {
        ctx->nodes[i].x = a.x[i];
        ctx->nodes[i].y = a.y[i];
    }
    schema_geometry(ctx);
}

extern "C" void nolva_render_compute_layout_force(nolva_render_ctx *ctx, uint32_t iterations,
                                                  double initial_temperature, double cooling) {
    if (ctx == nullptr) return;
    nr_compute_layout_force_with(ctx, iterations, initial_temperature, cooling,
                                 nr_force_best_kernel());
}
