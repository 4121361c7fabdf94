// Huge maps: 25,000 to 100,000 tables (8 columns each, 1.5 foreign keys per
// table, 50 schemas) through the ring layout and the SVG writer. Reports the
// time of each stage and the live heap per table, which must stay flat as
// the map grows (memory linear in the size of the graph).
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "nolva_render.h"

namespace {

// A stream that only counts what is written to it.
ssize_t count_write(void *cookie, const char *, size_t size) {
    *static_cast<size_t *>(cookie) += size;
    return static_cast<ssize_t>(size);
}

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double live_heap_bytes() { return static_cast<double>(mallinfo2().uordblks); }

void build(nolva_render_ctx *ctx, int tables) {
    nolva_render_init(ctx, nullptr);
    std::vector<std::string> names(8);
    nolva_render_column cols[8] = {};
    for (int c = 0; c < 8; ++c) {
        names[c] = "column_" + std::to_string(c);
        cols[c].name = names[c].data();
        cols[c].type = const_cast<char *>(c == 0 ? "bigint" : "text");
        cols[c].is_primary_key = c == 0;
        cols[c].is_foreign_key = c == 1;
        cols[c].distinct_count = 1000 * c;
        cols[c].null_fraction = 0.01 * c;
    }
    char id[64], schema[32];
    for (int i = 0; i < tables; ++i) {
        std::snprintf(schema, sizeof schema, "schema_%02d", i % 50);
        std::snprintf(id, sizeof id, "%s.table_%06d", schema, i);
        nolva_render_node n{};
        n.id = id;
        n.schema = schema;
        n.row_estimate = (i * 7919LL) % 5000000;
        n.size_bytes = n.row_estimate * 120;
        n.columns = cols;
        n.column_count = 8;
        nolva_render_add_node(ctx, &n);
    }
    char from[64], to[64];
    for (int e = 0; e < tables * 3 / 2; ++e) {
        const int a = e % tables, b = (e * 31 + 7) % tables;
        std::snprintf(from, sizeof from, "schema_%02d.table_%06d", a % 50, a);
        std::snprintf(to, sizeof to, "schema_%02d.table_%06d", b % 50, b);
        nolva_render_edge edge{};
        edge.from_id = from;
        edge.to_id = to;
        edge.from_column = const_cast<char *>("column_1");
        edge.to_column = const_cast<char *>("column_0");
        edge.on_delete = const_cast<char *>("CASCADE");
        nolva_render_add_edge(ctx, &edge);
    }
}

void BM_HugeMap(benchmark::State &state) {
    const int tables = static_cast<int>(state.range(0));
    double build_s = 0, layout_s = 0, write_s = 0, heap = 0, svg_bytes = 0;
    for (auto _ : state) {
        const double heap_before = live_heap_bytes();
        nolva_render_ctx ctx;
        auto t0 = now();
        build(&ctx, tables);
        auto t1 = now();
        nolva_render_compute_layout(&ctx);
        auto t2 = now();
        size_t written = 0;
        cookie_io_functions_t io{};
        io.write = count_write;
        FILE *sink = fopencookie(&written, "w", io);
        nolva_render_svg(&ctx, sink);
        std::fclose(sink);
        svg_bytes = static_cast<double>(written);
        auto t3 = now();
        heap = live_heap_bytes() - heap_before;
        build_s = t1 - t0;
        layout_s = t2 - t1;
        write_s = t3 - t2;
        nolva_render_dispose(&ctx);
    }
    state.counters["build_s"] = build_s;
    state.counters["layout_s"] = layout_s;
    state.counters["write_s"] = write_s;
    state.counters["context_heap_MB"] = heap / 1e6;
    state.counters["heap_bytes_per_table"] = heap / tables;
    state.counters["svg_MB"] = svg_bytes / 1e6;
}

BENCHMARK(BM_HugeMap)->Arg(25000)->Arg(50000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
