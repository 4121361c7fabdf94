// Parsing and validating large sigil files: throughput and peak heap.
//
// The file: a valid head, a [web_routes] section, N entries spread over
// N/100 sections (about 50 bytes a line) and R [web_route.K] sections of
// seven fields each. Each iteration parses and validates it (one call of
// qel_sigil_parse_file) and disposes the document.
//
// Peak heap: this program defines malloc, calloc, realloc and free itself
// (forwarding to glibc's __libc_* functions), so every allocation of the
// process, the statically linked library's included, passes through a
// counter of live bytes as malloc_usable_size reports them (the usable size
// of each block, so at least what was asked for). One extra parse before the
// timed loop records the highest count above the count at its start; the
// counters report it and its ratio to the file size.
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "qel_sigil.h"

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *ptr, size_t size);
void __libc_free(void *ptr);
}

namespace {

long long g_live = 0;
long long g_peak = 0;

void count_in(void *p) {
    if (p == nullptr) return;
    g_live += static_cast<long long>(malloc_usable_size(p));
    if (g_live > g_peak) g_peak = g_live;
}

void count_out(void *p) {
    if (p != nullptr) g_live -= static_cast<long long>(malloc_usable_size(p));
}

}  // namespace

extern "C" {

void *malloc(size_t size) {
    void *p = __libc_malloc(size);
    count_in(p);
    return p;
}

void *calloc(size_t count, size_t size) {
    void *p = __libc_calloc(count, size);
    count_in(p);
    return p;
}

// Counts the new block before the old one leaves, as a moving realloc
// holds both for a moment.
void *realloc(void *ptr, size_t size) {
    const long long old_size = ptr != nullptr ? static_cast<long long>(malloc_usable_size(ptr)) : 0;
    void *p = __libc_realloc(ptr, size);
    if (p == nullptr) return nullptr;
    const long long new_size = static_cast<long long>(malloc_usable_size(p));
    if (p != ptr) {
        g_live += new_size;
        if (g_live > g_peak) g_peak = g_live;
        g_live -= old_size;
    } else {
        g_live += new_size - old_size;
        if (g_live > g_peak) g_peak = g_live;
    }
    return p;
}

void free(void *ptr) {
    count_out(ptr);
    __libc_free(ptr);
}

}  // extern "C"

namespace {

std::string hex16(unsigned long long v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", v * 0x9E3779B97F4A7C15ull);
    return buf;
}

std::string make_text(long entries, long routes) {
    std::string text =
        "format = qel.sigil.v1\nravuzo_scope = local\nsemantic_hash = 0123456789abcdef\n"
        "visual_engine = ring\n";
    text += "[web_routes]\nroute_count = " + std::to_string(routes) +
            "\ngroup_count = 12\nmiddleware_count = 3\nweb_topology_hash = 00112233aabbccdd\n";
    const long sections = entries / 100;
    char line[128];
    for (long s = 0; s < sections; ++s) {
        std::snprintf(line, sizeof line, "[section_%05ld]\n", s);
        text += line;
        for (long k = 0; k < 100; ++k) {
            const unsigned long long n = static_cast<unsigned long long>(s * 100 + k);
            std::snprintf(line, sizeof line, "metric_%05ld = %s%s\n", k, hex16(n).c_str(),
                          hex16(n + 1).c_str());
            text += line;
        }
    }
    char block[512];
    for (long r = 1; r <= routes; ++r) {
        std::snprintf(block, sizeof block,
                      "[web_route.%ld]\nroute_id = route_%ld\nmethod = GET\npath = /api/items/%ld\n"
                      "handler = items_%ld\nmodule = web.items\nroute_hash = %s\n"
                      "source_origin = native\n",
                      r, r, r, r, hex16(static_cast<unsigned long long>(r)).c_str());
        text += block;
    }
    return text;
}

// A generated file on disk, removed at exit.
struct BenchFile {
    std::string path;
    size_t size = 0;
    BenchFile(long entries, long routes) {
        char templ[] = "/tmp/nolva-bench-sigil-XXXXXX";
        const int fd = mkstemp(templ);
        if (fd < 0) std::abort();
        path = templ;
        const std::string text = make_text(entries, routes);
        size = text.size();
        size_t done = 0;
        while (done < size) {
            const ssize_t n = write(fd, text.data() + done, size - done);
            if (n <= 0) std::abort();
            done += static_cast<size_t>(n);
        }
        close(fd);
    }
    ~BenchFile() { unlink(path.c_str()); }
};

void BM_ParseAndValidate(benchmark::State &state) {
    const BenchFile file(state.range(0), state.range(1));

    // One parse for the heap figure and the sanity check.
    qel_sigil_document doc;
    const long long start = g_live;
    g_peak = g_live;
    const bool ok = qel_sigil_parse_file(file.path.c_str(), QEL_SIGIL_MODE_STRICT, &doc);
    const long long peak = g_peak - start;
    const uint64_t entries = doc.entries.count;
    const uint64_t diags = doc.diagnostics.count;
    qel_sigil_document_dispose(&doc);
    if (!ok || diags != 0) {
        state.SkipWithError("the generated file did not pass");
        return;
    }

    for (auto _ : state) {
        qel_sigil_document d;
        benchmark::DoNotOptimize(
            qel_sigil_parse_file(file.path.c_str(), QEL_SIGIL_MODE_STRICT, &d));
        state.PauseTiming();
        qel_sigil_document_dispose(&d);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(file.size));
    state.counters["file_MB"] = static_cast<double>(file.size) / 1e6;
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["peak_per_file_byte"] =
        static_cast<double>(peak) / static_cast<double>(file.size);
}

}  // namespace

// {entries, routes}
BENCHMARK(BM_ParseAndValidate)
    ->Args({100000, 1000})
    ->Args({1000000, 1000})
    ->Args({1000000, 10000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
