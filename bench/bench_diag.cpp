// Reading source lines and writing snippets for diagnostics: the time must
// grow linearly with the bytes read, for one enormous line as for a line
// deep in a file of many short lines.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "diag/diag_internal.h"
#include "qel_diagnostic.h"

namespace {

// A temporary file holding `lines` lines of `length` bytes each ("a...a\r\n"),
// removed with the object.
class SourceFile {
public:
    SourceFile(size_t lines, size_t length) {
        char templ[] = "/tmp/nolva-bench-diag-XXXXXX";
        const int fd = mkstemp(templ);
        if (fd < 0) std::abort();
        path_ = templ;
        std::string line(length, 'a');
        line += "\r\n";
        std::string block;
        for (size_t i = 0; i < lines; ++i) {
            block += line;
            if (block.size() >= (1u << 20) || i + 1 == lines) {
                if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) {
                    std::abort();
                }
                block.clear();
            }
        }
        close(fd);
    }
    ~SourceFile() { std::remove(path_.c_str()); }
    SourceFile(const SourceFile &) = delete;
    SourceFile &operator=(const SourceFile &) = delete;
    const char *path() const { return path_.c_str(); }

private:
    std::string path_;
};

// One line of range(0) MiB.
void BM_ReadOneLongLine(benchmark::State &state) {
    const size_t length = static_cast<size_t>(state.range(0)) << 20;
    SourceFile file(1, length);
    for (auto _ : state) {
        char *text = qel_read_source_line(file.path(), 1);
        if (text == nullptr) state.SkipWithError("no line");
        benchmark::DoNotOptimize(text);
        std::free(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(length));
}
BENCHMARK(BM_ReadOneLongLine)->Arg(1)->Arg(16)->Arg(100)->Unit(benchmark::kMillisecond);

// The last line of a file of range(0) lines of 40 bytes each.
void BM_ReadLastOfManyLines(benchmark::State &state) {
    const size_t lines = static_cast<size_t>(state.range(0));
    SourceFile file(lines, 40);
    for (auto _ : state) {
        char *text = qel_read_source_line(file.path(), static_cast<uint32_t>(lines));
        if (text == nullptr) state.SkipWithError("no line");
        benchmark::DoNotOptimize(text);
        std::free(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(lines * 42));
}
BENCHMARK(BM_ReadLastOfManyLines)->Arg(1000)->Arg(100000)->Arg(2500000)->Unit(benchmark::kMillisecond);

// The whole snippet, caret past the end, for one line of range(0) MiB.
void BM_SnippetOfLongLine(benchmark::State &state) {
    const size_t length = static_cast<size_t>(state.range(0)) << 20;
    SourceFile file(1, length);
    std::FILE *sink = std::fopen("/dev/null", "w");
    if (sink == nullptr) std::abort();
    for (auto _ : state) {
        nolva::diag::qd_write_snippet(sink, file.path(), 1, UINT32_MAX);
    }
    std::fclose(sink);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(length));
}
BENCHMARK(BM_SnippetOfLongLine)->Arg(1)->Arg(16)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
