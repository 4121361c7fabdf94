// The pair step of the force-directed layout exactly as its formulas read:
// one square root per pair, a unit vector, and the forces applied pair by
// pair. The library runs the vector kernels instead (force_kernels.cpp);
// this plain version is what the tests check them against and what the
// benchmarks compare them with.
#ifndef NOLVA_RENDER_FORCE_REFERENCE_H
#define NOLVA_RENDER_FORCE_REFERENCE_H

#include <cmath>

#include "force_internal.h"

// Adds the repulsion k²/d and, within one schema, the cohesion 0.15·d/k'
// of every pair i < j to the displacements. Schema values follow
// nr_force_arrays: NaN (a negative index) equals nothing.
inline void nr_force_pairs_reference(const nr_force_arrays &a, uint32_t n, double k,
                                     double kp) noexcept {
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t j = i + 1; j < n; ++j) {
            double dx = a.x[i] - a.x[j];
            double dy = a.y[i] - a.y[j];
            double d = std::sqrt(dx * dx + dy * dy);
            if (d < 1e-6) {
                dx = 0.37 * (i + 1) - 0.13 * (j + 1);
                dy = 0.19 * (i + j + 1);
                d = std::sqrt(dx * dx + dy * dy);
            }
            const double ux = d < 1e-9 ? 0 : dx / d;
            const double uy = d < 1e-9 ? 0 : dy / d;
            const double f = k * k / d;
            a.disp_x[i] += f * ux;
            a.disp_y[i] += f * uy;
            a.disp_x[j] -= f * ux;
            a.disp_y[j] -= f * uy;
            if (a.schema[i] == a.schema[j]) {
                const double c = 0.15 * d / kp;
                a.disp_x[i] -= c * ux;
                a.disp_y[i] -= c * uy;
                a.disp_x[j] += c * ux;
                a.disp_y[j] += c * uy;
            }
        }
    }
}

#endif
