// Internal interface of the force-directed layout: the working arrays, the
// pair-force kernels (one portable, plus wider vector variants chosen at call
// time) and the layout driver with an explicit kernel, so that the tests and
// benchmarks can run every variant and compare it with the portable one.
#ifndef NOLVA_RENDER_FORCE_INTERNAL_H
#define NOLVA_RENDER_FORCE_INTERNAL_H

#include <cstddef>
#include <cstdint>

#include "nolva_render.h"

// Every kernel sums a node's pair forces in this many lanes, whatever the
// width of its vector unit, and combines the lanes in one fixed order, so all
// variants round identically and give bit-identical positions.
inline constexpr uint32_t nr_force_lanes = 8;

// The fixed nudge of a coincident pair i < j:
// (0.37(i+1) - 0.13(j+1), 0.19(i+j+1)).
inline constexpr double nr_force_nudge_i = 0.37;
inline constexpr double nr_force_nudge_j = 0.13;
inline constexpr double nr_force_nudge_y = 0.19;

// Squared-distance threshold equivalent to "distance below 1e-6": for every
// double s, sqrt(s) < 1e-6 exactly when s < nr_force_close_sq (sqrt is
// correctly rounded and monotone), so the kernels need no square root.
inline constexpr double nr_force_close_sq = 0x1.19799812dea1p-40;

// Working storage of one run, structure of arrays. Each array holds
// nr_force_padded(n) doubles and starts on a 64-byte boundary; the slots past
// n are padding that the kernels read but never let contribute.
struct nr_force_arrays {
    double *x;       // positions
    double *y;
    double *disp_x;  // displacements of the current iteration
    double *disp_y;
    double *schema;  // schema index as a double; NaN for a negative index,
                     // so that it equals nothing and never coheres
};

// Number of slots per array for n nodes: n rounded up to whole lane groups.
constexpr size_t nr_force_padded(uint32_t n) noexcept {
    return (static_cast<size_t>(n) + nr_force_lanes - 1) / nr_force_lanes * nr_force_lanes;
}

enum class nr_force_kernel {
    portable,  // baseline x86-64 (SSE2) or plain C++ elsewhere
    avx2,      // 256-bit vectors
    avx512,    // 512-bit vectors
};

// Whether the running CPU and operating system can execute `kernel`.
// Asked of the CPU on every call: the library keeps no global state.
bool nr_force_kernel_supported(nr_force_kernel kernel) noexcept;

// The widest kernel that the running machine supports.
nr_force_kernel nr_force_best_kernel() noexcept;

// Adds to the displacements the repulsion k2/d between every pair i < j of
// the first n nodes and, for pairs of one schema, the cohesion pull
// `cohesion`·d (both along the unit vector between them). Coincident pairs
// get the fixed nudge first. The caller has checked that `kernel` is
// supported.
void nr_force_pairs(nr_force_kernel kernel, const nr_force_arrays &a, uint32_t n, double k2,
                    double cohesion) noexcept;

// The wider variants of the pair kernel, each in a translation unit built for
// its instruction set; only nr_force_pairs calls them, after checking that
// the machine supports them.
void nr_force_pairs_avx2(const nr_force_arrays &a, uint32_t n, double k2,
                         double cohesion) noexcept;
void nr_force_pairs_avx512(const nr_force_arrays &a, uint32_t n, double k2,
                           double cohesion) noexcept;

// nolva_render_compute_layout_force with an explicit pair kernel.
void nr_compute_layout_force_with(nolva_render_ctx *ctx, uint32_t iterations,
                                  double initial_temperature, double cooling,
                                  nr_force_kernel kernel) noexcept;

#endif
