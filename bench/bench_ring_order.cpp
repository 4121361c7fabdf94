// The order of tables on their rings (nolva map --table-order keys) on
// schema-shaped graphs: N tables in one schema, each table with a key to an
// earlier one (a tree) plus N/4 further keys between random tables. The
// work of the improvement is bounded, so the largest schemas stay fast.
//
//   BM_RingOrder/N          one schema of N tables, the whole ordering
//   BM_RingOrderSchemas/N/K N tables in N/K schemas with keys between them
//
// Counters: crossings left (chords of the ring) and, for one schema, the
// crossings of the catalog order for comparison.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "catalog.h"
#include "ring_order.h"

namespace {

struct Lcg {
    uint64_t s = 42;
    uint32_t next(uint32_t bound) {
        s = s * 6364136223846793005u + 1442695040888963407u;
        return static_cast<uint32_t>((s >> 33) % bound);
    }
};

std::vector<std::pair<uint32_t, uint32_t>> schema_keys(uint32_t n) {
    Lcg rng;
    std::vector<std::pair<uint32_t, uint32_t>> keys;
    for (uint32_t i = 1; i < n; ++i) keys.push_back({i, rng.next(i)});
    for (uint32_t i = 0; i < n / 4; ++i) keys.push_back({rng.next(n), rng.next(n)});
    return keys;
}

void BM_RingOrder(benchmark::State &state) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    const auto keys = schema_keys(n);
    std::vector<uint32_t> order;
    for (auto _ : state) {
        order = nolva::cli::circular_order(n, keys);
        benchmark::DoNotOptimize(order.data());
    }
    std::vector<uint32_t> catalog(n);
    for (uint32_t i = 0; i < n; ++i) catalog[i] = i;
    state.counters["crossings"] = static_cast<double>(nolva::cli::chord_crossings(order, keys));
    state.counters["catalog_crossings"] = static_cast<double>(nolva::cli::chord_crossings(catalog, keys));
}
BENCHMARK(BM_RingOrder)->Arg(200)->Arg(2000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RingOrderSchemas(benchmark::State &state) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    const uint32_t per_schema = static_cast<uint32_t>(state.range(1));
    nolva::cli::Catalog catalog;
    for (uint32_t i = 0; i < n; ++i) {
        nolva::cli::Relation rel;
        rel.schema = "s" + std::to_string(i / per_schema);
        rel.name = "t" + std::to_string(i);
        catalog.relations.push_back(std::move(rel));
    }
    for (auto [a, b] : schema_keys(n)) {
        nolva::cli::ForeignKey fk;
        fk.from = a;
        fk.to = b;
        catalog.foreign_keys.push_back(fk);
    }
    for (auto _ : state) {
        auto order = nolva::cli::ring_order(catalog);
        benchmark::DoNotOptimize(order.data());
    }
}
BENCHMARK(BM_RingOrderSchemas)
    ->Args({2000, 50})
    ->Args({100000, 50})
    ->Args({100000, 5})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
