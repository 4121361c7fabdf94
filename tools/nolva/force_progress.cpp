/*
 * Estimates and times the force layout. The work is counted in pair steps, one per pair of tables
 * per iteration, and a throwaway layout measures the seconds per step on this machine.
 * run_force_layout multiplies the two into an estimate and announces it. It then runs the layout
 * on a worker thread while the calling thread refreshes an elapsed-time line every 250 ms.
 */
#include "force_progress.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "progress.h"

namespace nolva::cli {

namespace {

using steady = std::chrono::steady_clock;

// The library's corrections of the iteration count.
uint32_t corrected_iterations(uint32_t iterations) {
    return std::clamp<uint32_t>(iterations, 1, 10000);
}

// Puts a comma before every group of three digits counted from the right, so 1234567 becomes
// "1,234,567".
std::string grouped(uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

double seconds_since(steady::time_point start) {
    return std::chrono::duration<double>(steady::now() - start).count();
}

// Elapsed seconds as "12 s", "4 min 05 s", "2 h 07 min".
std::string clock_text(double seconds) {
    // Truncates to whole seconds: 245.7 gives "4 min 05 s", and 7500 gives "2 h 05 min" with the
    // seconds dropped.
    auto s = static_cast<uint64_t>(seconds);
    char buf[48];
    if (s < 60) {
        std::snprintf(buf, sizeof buf, "%llu s", static_cast<unsigned long long>(s));
    } else if (s < 3600) {
        std::snprintf(buf, sizeof buf, "%llu min %02llu s", static_cast<unsigned long long>(s / 60),
                      static_cast<unsigned long long>(s % 60));
    } else {
        std::snprintf(buf, sizeof buf, "%llu h %02llu min", static_cast<unsigned long long>(s / 3600),
                      static_cast<unsigned long long>(s / 60 % 60));
    }
    return buf;
}

}  // namespace

uint64_t force_pair_steps(uint32_t tables, uint32_t iterations) {
    // Five tables or fewer count as no pair work. Otherwise the count is n(n-1)/2 pairs per
    // iteration: 2048 tables over 2 iterations give 2,096,128 × 2 = 4,192,256 steps.
    if (tables <= 5) return 0;
    const uint64_t n = tables;
    return n * (n - 1) / 2 * corrected_iterations(iterations);
}

namespace {

// Seconds of one force layout of `tables` tables over `iterations`
// iterations on a throwaway map: one schema, a tree of foreign keys.
double time_small_layout(uint32_t tables, uint32_t iterations) {
    nolva_render_ctx ctx;
    nolva_render_init(&ctx, nullptr);
    char id[32];
    char schema[] = "s";
    for (uint32_t i = 0; i < tables; ++i) {
        std::snprintf(id, sizeof id, "t%u", i);
        nolva_render_node node{};
        node.id = id;
        node.schema = schema;
        nolva_render_add_node(&ctx, &node);
    }
    char from[32], to[32];
    // Table i points to table i/2, so the keys form a binary tree rooted at t0 with tables - 1
    // edges.
    for (uint32_t i = 1; i < tables; ++i) {
        std::snprintf(from, sizeof from, "t%u", i);
        std::snprintf(to, sizeof to, "t%u", i / 2);
        nolva_render_edge edge{};
        edge.from_id = from;
        edge.to_id = to;
        nolva_render_add_edge(&ctx, &edge);
    }
    const steady::time_point start = steady::now();
    nolva_render_compute_layout_force(&ctx, iterations, 0, 0);
    const double took = seconds_since(start);
    nolva_render_dispose(&ctx);
    return took;
}

}  // namespace

double measure_pair_step_seconds() {
    // About four million pair steps a run: long enough that the pair loop
    // dominates and the clock resolves it, short enough to take
    // milliseconds. The middle of three runs leaves out a cold first one.
    constexpr uint32_t kTables = 2048;
    constexpr uint32_t kIterations = 2;
    double runs[3];
    for (double &run : runs) run = time_small_layout(kTables, kIterations);
    std::sort(runs, runs + 3);
    // Divides the middle run by its own pair-step count, so the per-step cost can be scaled by
    // force_pair_steps for any table count.
    return runs[1] / static_cast<double>(force_pair_steps(kTables, kIterations));
}

std::string about(double seconds) {
    if (seconds < 1) return "under a second";
    char buf[48];
    if (seconds < 90) {
        std::snprintf(buf, sizeof buf, "about %.0f s", seconds);
    } else if (seconds < 90 * 60) {
        std::snprintf(buf, sizeof buf, "about %.0f min", seconds / 60);
    } else {
        // Beyond 90 minutes the time is first rounded to whole minutes: 7290 s is 121.5 min, which
        // rounds to 122 and shows as "about 2 h 2 min".
        const auto minutes = static_cast<uint64_t>(seconds / 60 + 0.5);
        std::snprintf(buf, sizeof buf, "about %llu h %llu min", static_cast<unsigned long long>(minutes / 60),
                      static_cast<unsigned long long>(minutes % 60));
    }
    return buf;
}

void run_force_layout(nolva_render_ctx *ctx, uint32_t iterations, Progress *progress) {
    // Without a live progress display, the layout runs directly on this thread and no timing runs
    // are spent.
    if (progress == nullptr || !progress->live()) {
        nolva_render_compute_layout_force(ctx, iterations, 0, 0);
        return;
    }
    const uint64_t pairs = force_pair_steps(ctx->node_count, iterations);
    // Getting the estimate costs three extra timed layouts of 2048 tables before the real layout
    // starts.
    const double estimate = static_cast<double>(pairs) * measure_pair_step_seconds();
    progress->say("force layout of " + grouped(ctx->node_count) + " tables, " +
                  grouped(corrected_iterations(iterations)) + " iterations: " + grouped(pairs) +
                  " pair steps, " + about(estimate) + " on this machine");

    // The context belongs to the worker until it is done; this thread only
    // keeps the clock.
    std::mutex mutex;
    std::condition_variable finished;
    // done is set under the mutex and checked by the wait predicate, so a notification sent before
    // the wait begins is not lost and a spurious wakeup does not end the wait.
    bool done = false;
    const steady::time_point start = steady::now();
    std::thread worker([&] {
        nolva_render_compute_layout_force(ctx, iterations, 0, 0);
        std::lock_guard lock(mutex);
        done = true;
        finished.notify_one();
    });
    {
        std::unique_lock lock(mutex);
        while (!finished.wait_for(lock, std::chrono::milliseconds(250), [&] { return done; })) {
            const double spent = seconds_since(start);
            const std::string told = about(estimate);
            // Until the estimate is passed the line reads "12 s of about 40 s"; after that it
            // becomes "52 s, estimated about 40 s".
            progress->detail(clock_text(spent) + (spent <= estimate ? " of " + told : ", estimated " + told));
        }
    }
    worker.join();
}

}  // namespace nolva::cli
