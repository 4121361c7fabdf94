// The force-directed layout on schema-sized graphs: N tables in 10 schemas
// with 1.5·N foreign keys, 100 iterations.
//
// Counter ns_per_pair_iter: seconds per pair and iteration (shown with an SI
// prefix, "850p" = 0.85 ns). Each iteration visits n(n-1)/2 pairs.
//
//   BM_ForceLayout/N                 the public call (best kernel), end to end
//   BM_ForceLayoutKernel/K/N         the same call with kernel K forced
//                                    (0 portable, 1 avx2, 2 avx512)
//   BM_PairStep/K/N                  one pass of kernel K over all pairs
//   BM_ScalarPairStep/N              one pass of the plain scalar loop, the
//                                    formulas as written (square root, unit
//                                    vector, forces applied pair by pair)
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "nolva_render.h"
#include "render/force_internal.h"
#include "render/force_reference.h"

namespace {

// Schemas the random graph spreads its tables over; each table draws one from 0 to 9.
constexpr uint32_t kSchemas = 10;
// Layout iterations per timed call, also used when counting pair visits per call.
constexpr uint32_t kIterations = 100;

// Builds a render context of `tables` nodes and 1.5·tables edges from a fixed seed, so every case
// and run lays out the same graph; the destructor disposes the context, and copying is deleted so
// that happens once.
struct Schema {
    nolva_render_ctx ctx{};
    explicit Schema(uint32_t tables) {
        nolva_render_init(&ctx, nullptr);
        uint64_t state = 42;
        auto next = [&state](uint32_t bound) {
            // A 64-bit linear congruential step; the result uses bits from 33 upward, because the
            // low bits of such a generator repeat with short periods.
            state = state * 6364136223846793005u + 1442695040888963407u;
            return static_cast<uint32_t>((state >> 33) % bound);
        };
        std::vector<std::string> ids;
        char text[32];
        // All ids are built before any data() pointer is taken, so growth of the vector cannot
        // move a buffer already handed out.
        for (uint32_t i = 0; i < tables; ++i) {
            std::snprintf(text, sizeof text, "t%u", i);
            ids.emplace_back(text);
        }
        for (uint32_t i = 0; i < tables; ++i) {
            // The one `text` buffer is reused for each node's schema name.
            std::snprintf(text, sizeof text, "schema_%u", next(kSchemas));
            nolva_render_node n{};
            n.id = ids[i].data();
            n.schema = text;
            n.row_estimate = next(10000000);
            nolva_render_add_node(&ctx, &n);
        }
        // Both ends are drawn independently, so self-references and repeated pairs occur; 500
        // tables give 750 edges.
        for (uint32_t e = 0; e < tables * 3 / 2; ++e) {
            nolva_render_edge edge{};
            edge.from_id = ids[next(tables)].data();
            edge.to_id = ids[next(tables)].data();
            nolva_render_add_edge(&ctx, &edge);
        }
    }
    ~Schema() { nolva_render_dispose(&ctx); }
    Schema(const Schema &) = delete;
    Schema &operator=(const Schema &) = delete;
};

// Computed in floating point through n - 1.0; 500 tables give 124,750 pairs.
double pairs(uint32_t n) { return 0.5 * n * (n - 1.0); }

void set_counter(benchmark::State &state, uint32_t n, uint32_t iterations) {
    // The rate flag multiplies the value by the iterations and divides by elapsed time, and
    // kInvert turns that into seconds per pair visit; 500 tables at 100 iterations count
    // 12,475,000 visits per call.
    state.counters["ns_per_pair_iter"] = benchmark::Counter(
        pairs(n) * iterations,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ForceLayout(benchmark::State &state) {
    const auto n = static_cast<uint32_t>(state.range(0));
    Schema s(n);
    for (auto _ : state) {
        nolva_render_compute_layout_force(&s.ctx, kIterations, 0.5, 0.9);
        // Reading a result coordinate keeps the layout work from being dropped as unused.
        benchmark::DoNotOptimize(s.ctx.nodes[0].x);
    }
    set_counter(state, n, kIterations);
}
BENCHMARK(BM_ForceLayout)->Arg(500)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_ForceLayoutKernel(benchmark::State &state) {
    const auto kernel = static_cast<nr_force_kernel>(state.range(0));
    // Unsupported kernels return before the timing loop, so the case reports an error instead of a
    // time.
    if (!nr_force_kernel_supported(kernel)) {
        state.SkipWithError("kernel not supported on this CPU");
        return;
    }
    const auto n = static_cast<uint32_t>(state.range(1));
    Schema s(n);
    for (auto _ : state) {
        nr_compute_layout_force_with(&s.ctx, kIterations, 0.5, 0.9, kernel);
        benchmark::DoNotOptimize(s.ctx.nodes[0].x);
    }
    set_counter(state, n, kIterations);
}
BENCHMARK(BM_ForceLayoutKernel)
    ->ArgsProduct({{0, 1, 2}, {500, 2000, 5000}})
    ->Unit(benchmark::kMillisecond);

// Positions of the fitted ring layout in padded, aligned working arrays.
struct Arrays {
    uint32_t n;
    size_t slots;
    std::unique_ptr<double[]> storage;
    nr_force_arrays a{};
    double k2 = 0;
    double cohesion = 0;

    // `slots` is the padded length of each of the five arrays that share one allocation.
    explicit Arrays(uint32_t tables) : n(tables), slots(nr_force_padded(tables)) {
        Schema s(tables);
        // A single iteration is enough to place every node before its coordinates are copied.
        nolva_render_compute_layout_force(&s.ctx, 1, 0.5, 0.9);
        // Eight spare doubles (64 bytes) keep the aligned start inside the zeroed block; for
        // example, an address ending in 0x08 rounds up to 0x40.
        storage.reset(new double[5 * slots + 8]());
        auto *base = reinterpret_cast<double *>(
            (reinterpret_cast<uintptr_t>(storage.get()) + 63) & ~uintptr_t{63});
        a = {base, base + slots, base + 2 * slots, base + 3 * slots, base + 4 * slots};
        for (uint32_t i = 0; i < n; ++i) {
            a.x[i] = s.ctx.nodes[i].x;
            a.y[i] = s.ctx.nodes[i].y;
            a.schema[i] = s.ctx.nodes[i].schema_index;
        }
        // Padding slots get NaN as schema, while their x and y stay zero from the
        // value-initialised storage.
        for (size_t i = n; i < slots; ++i) a.schema[i] = std::nan("");
        // k² is the 512 by 512 area over n; 500 tables give k² = 524.288, k ≈ 22.9 and cohesion ≈
        // 0.00655.
        const double k = std::sqrt(512.0 * 512.0 / n);
        k2 = k * k;
        cohesion = 0.15 / k;
    }
};

void BM_PairStep(benchmark::State &state) {
    const auto kernel = static_cast<nr_force_kernel>(state.range(0));
    if (!nr_force_kernel_supported(kernel)) {
        state.SkipWithError("kernel not supported on this CPU");
        return;
    }
    Arrays w(static_cast<uint32_t>(state.range(1)));
    for (auto _ : state) {
        // One pass per timed iteration; ClobberMemory makes the written arrays count as used.
        nr_force_pairs(kernel, w.a, w.n, w.k2, w.cohesion);
        benchmark::ClobberMemory();
    }
    set_counter(state, w.n, 1);
}
BENCHMARK(BM_PairStep)->ArgsProduct({{0, 1, 2}, {500, 2000, 5000}});

void BM_ScalarPairStep(benchmark::State &state) {
    Arrays w(static_cast<uint32_t>(state.range(0)));
    const double k = std::sqrt(w.k2);
    for (auto _ : state) {
        // The reference takes k itself, passed as both of its last two arguments, where the
        // kernels take k² and cohesion.
        nr_force_pairs_reference(w.a, w.n, k, k);
        benchmark::ClobberMemory();
    }
    set_counter(state, w.n, 1);
}
BENCHMARK(BM_ScalarPairStep)->Arg(500)->Arg(2000)->Arg(5000);

}  // namespace

BENCHMARK_MAIN();
