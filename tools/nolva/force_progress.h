// The force layout at scale: it compares every pair of tables in every
// iteration, so 100,000 tables and 300 iterations are 1.5 * 10^12 pair
// steps. Before starting, the tool says what that will cost, from the pair
// count and the cost of one pair step measured on this machine; while the
// single blocking library call runs on a worker thread, the progress line
// shows the time spent against the estimate. The layout itself is the one
// call, unchanged.
#ifndef NOLVA_TOOLS_FORCE_PROGRESS_H
#define NOLVA_TOOLS_FORCE_PROGRESS_H

#include <cstdint>
#include <string>

#include <nolva_render.h>

namespace nolva::cli {

class Progress;

// Pair steps of a force layout of `tables` tables over `iterations`
// iterations, as the library corrects them (1 to 10000; no pairs are
// compared for 5 tables or fewer, which keep the ring layout).
uint64_t force_pair_steps(uint32_t tables, uint32_t iterations);

// Seconds one pair step takes here, timed on a small throwaway map.
double measure_pair_step_seconds();

// A duration for people: "under a second", "about 40 s", "about 12 min",
// "about 3 h 20 min".
std::string about(double seconds);

// Runs nolva_render_compute_layout_force(ctx, iterations, 0, 0). With a
// live progress line it first prints the estimate, then runs the call on a
// worker thread and shows its time against the estimate until it returns.
void run_force_layout(nolva_render_ctx *ctx, uint32_t iterations, Progress *progress);

}  // namespace nolva::cli

#endif
