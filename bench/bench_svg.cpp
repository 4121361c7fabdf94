// Throughput of the SVG writer on a large map: 1,000 tables with 12 columns
// each in 10 schemas and 2,000 foreign keys, all options on. Reported as
// bytes of SVG per second, into memory and into a stream on /dev/null.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "nolva_render.h"

namespace {

// Map sizes: table i gets id "schema_<i % 10>.table_<i>", so table 23 sits in schema_3 and each
// schema holds 100 tables.
constexpr int kTables = 1000;
constexpr int kColumns = 12;
constexpr int kSchemas = 10;
constexpr int kEdges = 2000;

// Owns one fully built and laid-out context; copying is deleted so that nolva_render_dispose runs
// on it exactly once.
class LargeMap {
public:
    LargeMap() {
        nolva_render_init(&ctx_, nullptr);
        std::vector<std::string> ids;
        for (int i = 0; i < kTables; ++i) {
            ids.push_back("schema_" + std::to_string(i % kSchemas) + ".table_" + std::to_string(i));
        }
        std::vector<std::string> names;
        for (int j = 0; j < kColumns; ++j) names.push_back("column_" + std::to_string(j) + "_value");
        // Types cycle with j % 4, so column 5 gets "text" and column 7 gets "numeric(12,2)".
        const char *types[] = {"bigint", "text", "timestamp with time zone", "numeric(12,2)"};
        // One column array is shared by every table; the header says add_node deep-copies columns,
        // so this vector and the name strings may die with the constructor.
        std::vector<nolva_render_column> cols(kColumns);
        for (int j = 0; j < kColumns; ++j) {
            nolva_render_column &c = cols[j];
            c.name = names[j].data();
            c.type = const_cast<char *>(types[j % 4]);
            c.is_primary_key = j == 0;
            c.is_foreign_key = j == 1 || j == 2;
            c.nullable = j > 3;
            // Columns 0, 3, 6 and 9 have an unknown distinct count (-1), the rest 1000 * j, e.g.
            // 4000 for column 4; null_fraction is 0.05 * j from column 4 on (0.55 for column 11)
            // and unknown before.
            c.distinct_count = j % 3 == 0 ? -1 : 1000 * j;
            c.null_fraction = j > 3 ? 0.05 * j : -1;
        }
        for (int i = 0; i < kTables; ++i) {
            const std::string schema = "schema_" + std::to_string(i % kSchemas);
            const std::string name = "table_" + std::to_string(i);
            nolva_render_node n{};
            n.id = ids[i].data();
            n.name = const_cast<char *>(name.c_str());
            n.schema = const_cast<char *>(schema.c_str());
            // Every fourth table carries a comment with '&' and '<', so the writer's escaping is
            // part of the timed work.
            n.comment = i % 4 == 0 ? const_cast<char *>("Audit trail & <history>") : nullptr;
            n.kind = i % 4;
            // Row estimates grow quadratically (table 10: 37 * 100 + 11 = 3711), sizes linearly
            // (table 10: 81920 + 512 = 82432).
            n.row_estimate = 37 * static_cast<int64_t>(i) * i + 11;
            n.size_bytes = 8192 * static_cast<int64_t>(i) + 512;
            n.columns = cols.data();
            n.column_count = kColumns;
            n.fk_count = 2;
            n.index_count = 3;
            nolva_render_add_node(&ctx_, &n);
        }
        // Edge e links table e % 1000 to table (7e + 13) % 1000, e.g. 0 to 13; e and e + 1000 give
        // the same pair, and since 6e cannot equal 987 mod 1000 no table links to itself.
        for (int e = 0; e < kEdges; ++e) {
            nolva_render_edge edge{};
            edge.from_id = ids[e % kTables].data();
            edge.to_id = ids[(e * 7 + 13) % kTables].data();
            edge.from_column = names[1].data();
            edge.to_column = names[0].data();
            edge.on_delete = e % 3 == 0 ? const_cast<char *>("CASCADE") : nullptr;
            edge.inferred = e % 5 == 0;
            nolva_render_add_edge(&ctx_, &edge);
        }
        // Layout runs once here, so the benchmarks time only SVG writing.
        nolva_render_compute_layout(&ctx_);
    }
    ~LargeMap() { nolva_render_dispose(&ctx_); }
    LargeMap(const LargeMap &) = delete;
    LargeMap &operator=(const LargeMap &) = delete;
    nolva_render_ctx *get() { return &ctx_; }

private:
    nolva_render_ctx ctx_;
};

// The function-local static builds the map on the first benchmark that asks, outside any timed
// loop, and both benchmarks share it.
LargeMap &large_map() {
    static LargeMap map;
    return map;
}

void BM_SvgToBuffer(benchmark::State &state) {
    nolva_render_ctx *ctx = large_map().get();
    uint64_t bytes = 0;
    for (auto _ : state) {
        uint64_t length = 0;
        char *svg = nolva_render_svg_to_buffer(ctx, &length);
        // Null means an earlier failure on the context or a failed allocation; the loop stops
        // rather than count bytes.
        if (svg == nullptr) {
            state.SkipWithError("rendering failed");
            break;
        }
        benchmark::DoNotOptimize(svg);
        nolva_render_free_buffer(svg);
        bytes += length;
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    // Total bytes over iterations gives the size of one document.
    state.counters["document_bytes"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SvgToBuffer)->Unit(benchmark::kMillisecond);

void BM_SvgToDevNull(benchmark::State &state) {
    nolva_render_ctx *ctx = large_map().get();
    FILE *null_stream = std::fopen("/dev/null", "w");
    if (null_stream == nullptr) {
        state.SkipWithError("cannot open /dev/null");
        return;
    }
    // The document is the same every time: measure it once.
    uint64_t length = 0;
    // Writing to a stream reports no length, so one buffer render measures the document, whose
    // bytes are the same every pass.
    nolva_render_free_buffer(nolva_render_svg_to_buffer(ctx, &length));
    uint64_t bytes = 0;
    for (auto _ : state) {
        if (!nolva_render_svg(ctx, null_stream)) {
            state.SkipWithError("rendering failed");
            break;
        }
        // Flushing inside the loop pushes the stdio buffer out each pass, so the write to
        // /dev/null is part of the timing.
        std::fflush(null_stream);
        bytes += length;
    }
    std::fclose(null_stream);
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_SvgToDevNull)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
