// Huge maps through the public C API: building the graph (add_node and
// add_edge), the ring layout and the SVG writer, each timed on its own, with
// the memory the context takes per table. The map: N tables of 12 columns in
// 10 schemas and 1.5 N foreign keys, all options on; the SVG goes through
// nolva_render_svg into a stream that only counts its bytes (the map of a
// million tables is about ten gigabytes).
//
// Besides the plain map, three shapes that used to cost a scan per lookup:
//   ManySchemas   50,000 schemas of 2 tables (schema registration);
//   Dangling      every foreign key added before its tables, so the writer
//                 looks each end up again by id;
//   OneId         every table under the same id (lookups on duplicates).
//
// Counters: build_s, layout_s, write_s (wall clock) and the same steps in
// processor time (build_cpu_s, layout_cpu_s, write_cpu_s); build_per_write
// (the build must not take longer than the writing); heap_B_per_table
// (live heap of the built context over N, mmapped blocks included) and
// peak_rss_B_per_table (growth of the peak resident set over the whole
// case, over N); svg_MB.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "nolva_render.h"

namespace {

constexpr int kColumns = 12;

ssize_t count_write(void *cookie, const char *, size_t size) {
    *static_cast<uint64_t *>(cookie) += size;
    return static_cast<ssize_t>(size);
}

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Processor time of the process: on a machine shared with other work the
// wall clock also counts the waiting.
double cpu_now() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double live_heap_bytes() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
}

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
double status_bytes(const char *field) {
    FILE *f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return 0;
    char line[256];
    double kb = 0;
    const size_t len = std::strlen(field);
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::strncmp(line, field, len) == 0 && line[len] == ':') {
            kb = std::strtod(line + len + 1, nullptr);
            break;
        }
    }
    std::fclose(f);
    return kb * 1024;
}

// Resets the peak resident set to the current one.
void reset_peak_rss() {
    FILE *f = std::fopen("/proc/self/clear_refs", "w");
    if (f == nullptr) return;
    std::fputs("5", f);
    std::fclose(f);
}

enum class Shape { Plain, ManySchemas, Dangling, OneId };

struct Columns {
    std::vector<std::string> names;
    std::vector<nolva_render_column> cols;
    Columns() : names(kColumns), cols(kColumns) {
        const char *types[] = {"bigint", "text", "timestamp with time zone", "numeric(12,2)"};
        for (int c = 0; c < kColumns; ++c) {
            names[c] = "column_" + std::to_string(c) + "_value";
            nolva_render_column &col = cols[c];
            col.name = names[c].data();
            col.type = const_cast<char *>(types[c % 4]);
            col.is_primary_key = c == 0;
            col.is_foreign_key = c == 1;
            col.nullable = c > 3;
            col.distinct_count = c % 3 == 0 ? -1 : 1000 * c;
            col.null_fraction = c > 3 ? 0.01 * c : -1;
        }
    }
};

int schema_of(Shape shape, int table) {
    return shape == Shape::ManySchemas ? table / 2 : table % 10;
}

void table_id(char *out, size_t size, Shape shape, int table) {
    if (shape == Shape::OneId) {
        std::snprintf(out, size, "public.same_table");
    } else {
        std::snprintf(out, size, "schema_%d.table_%07d", schema_of(shape, table), table);
    }
}

void add_tables(nolva_render_ctx *ctx, Shape shape, int tables, const Columns &columns) {
    char id[64], schema[32];
    for (int i = 0; i < tables; ++i) {
        std::snprintf(schema, sizeof schema, "schema_%d", schema_of(shape, i));
        table_id(id, sizeof id, shape, i);
        nolva_render_node n{};
        n.id = id;
        n.schema = schema;
        n.row_estimate = (i * 7919LL) % 5000000;
        n.size_bytes = n.row_estimate * 120;
        n.columns = const_cast<nolva_render_column *>(columns.cols.data());
        n.column_count = kColumns;
        n.fk_count = 1;
        n.index_count = 2;
        nolva_render_add_node(ctx, &n);
    }
}

void add_keys(nolva_render_ctx *ctx, Shape shape, int tables) {
    char from[64], to[64];
    for (int e = 0; e < tables * 3 / 2; ++e) {
        const int a = e % tables, b = static_cast<int>((e * 31LL + 7) % tables);
        table_id(from, sizeof from, shape, a);
        table_id(to, sizeof to, shape, b);
        nolva_render_edge edge{};
        edge.from_id = from;
        edge.to_id = to;
        edge.from_column = const_cast<char *>("column_1_value");
        edge.to_column = const_cast<char *>("column_0_value");
        edge.on_delete = const_cast<char *>("CASCADE");
        nolva_render_add_edge(ctx, &edge);
    }
}

void build(nolva_render_ctx *ctx, Shape shape, int tables) {
    static const Columns columns;
    nolva_render_init(ctx, nullptr);
    if (shape == Shape::Dangling) {
        add_keys(ctx, shape, tables);
        add_tables(ctx, shape, tables, columns);
    } else {
        add_tables(ctx, shape, tables, columns);
        add_keys(ctx, shape, tables);
    }
}

void run(benchmark::State &state, Shape shape) {
    const int tables = static_cast<int>(state.range(0));
    double build_s = 0, layout_s = 0, write_s = 0, heap = 0, peak = 0;
    double build_cpu = 0, layout_cpu = 0, write_cpu = 0;
    uint64_t svg_bytes = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const double heap_before = live_heap_bytes();
        const double rss_before = status_bytes("VmRSS");
        reset_peak_rss();
        nolva_render_ctx ctx;
        const double c0 = cpu_now();
        const double t0 = now();
        build(&ctx, shape, tables);
        const double t1 = now();
        const double c1 = cpu_now();
        heap = live_heap_bytes() - heap_before;
        nolva_render_compute_layout(&ctx);
        const double t2 = now();
        const double c2 = cpu_now();
        svg_bytes = 0;
        cookie_io_functions_t io{};
        io.write = count_write;
        FILE *sink = fopencookie(&svg_bytes, "w", io);
        if (!nolva_render_svg(&ctx, sink)) state.SkipWithError(ctx.error_message);
        std::fclose(sink);
        const double t3 = now();
        const double c3 = cpu_now();
        build_cpu = c1 - c0;
        layout_cpu = c2 - c1;
        write_cpu = c3 - c2;
        peak = status_bytes("VmHWM") - rss_before;
        build_s = t1 - t0;
        layout_s = t2 - t1;
        write_s = t3 - t2;
        nolva_render_dispose(&ctx);
    }
    state.counters["build_s"] = build_s;
    state.counters["layout_s"] = layout_s;
    state.counters["write_s"] = write_s;
    state.counters["build_cpu_s"] = build_cpu;
    state.counters["layout_cpu_s"] = layout_cpu;
    state.counters["write_cpu_s"] = write_cpu;
    state.counters["build_per_write"] = write_s > 0 ? build_s / write_s : 0;
    state.counters["heap_B_per_table"] = heap / tables;
    state.counters["peak_rss_B_per_table"] = peak / tables;
    state.counters["svg_MB"] = static_cast<double>(svg_bytes) / 1e6;
}

void BM_HugeMap(benchmark::State &state) { run(state, Shape::Plain); }
void BM_ManySchemas(benchmark::State &state) { run(state, Shape::ManySchemas); }
void BM_Dangling(benchmark::State &state) { run(state, Shape::Dangling); }
void BM_OneId(benchmark::State &state) { run(state, Shape::OneId); }

BENCHMARK(BM_HugeMap)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ManySchemas)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Dangling)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_OneId)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
