// `nolva sigil check` on a file with a million findings, end to end: the
// program is run on a file of one million lines without "=" (each one an
// "expected key = value" error), its output going to /dev/null, in each of
// its three formats. Text output prints every finding with its snippet, so
// it shows whether the snippets cost time linear in the file.
//
// Beside it, from the same run, the peer figure: the library's own printer
// (qel_diagnostic_emit, which re-reads the source file from its start for
// every snippet) on the first FINDINGS_PEER findings of the same kind of
// file; its time per finding grows with the file, the tool's does not.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "qel_diagnostic.h"

extern char **environ;

namespace {

constexpr int kFindings = 1000000;
constexpr int kFindingsPeer = 20000;

// A sigil file with a valid head and `findings` broken lines, once per run.
std::string broken_file(int findings) {
    std::string path = "/tmp/nolva-bench-sigil-" + std::to_string(::getpid()) + "-" + std::to_string(findings);
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    std::fputs("format = qel.sigil.v1\nravuzo_scope = local\nsemantic_hash = 0123456789abcdef\n", f);
    for (int i = 0; i < findings; ++i) std::fprintf(f, "broken line %d without an equals sign\n", i);
    std::fclose(f);
    return path;
}

const std::string &big_file() {
    static const std::string path = broken_file(kFindings);
    return path;
}

// Runs nolva with `args`, standard output and error going to /dev/null.
void run_nolva(const std::vector<std::string> &args) {
    std::vector<char *> argv;
    std::string program = NOLVA_CLI;
    argv.push_back(program.data());
    std::vector<std::string> words = args;
    for (auto &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // One error per broken line: the check fails, as it must.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 1) std::abort();
}

void BM_SigilCheckMillionFindings(benchmark::State &state, const char *format) {
    const std::string &path = big_file();
    for (auto _ : state) run_nolva({"sigil", "check", "--format", format, path});
    state.counters["findings"] = kFindings;
    state.counters["findings_per_s"] =
        benchmark::Counter(static_cast<double>(kFindings) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

// The library's printer, each finding printed with its snippet the way the
// tool printed them before it kept the file's lines.
void BM_LibraryPrinterPeer(benchmark::State &state) {
    static const std::string path = broken_file(kFindingsPeer);
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    ::close(null);
    qel_diagnostic_set_colors(false);
    for (auto _ : state) {
        for (uint32_t line = 4; line < 4 + kFindingsPeer; ++line) {
            qel_diagnostic d = {QEL_DIAG_ERROR, "expected key = value", path.c_str(), line, 1, nullptr, "syntax"};
            qel_diagnostic_emit(&d);
        }
        std::fflush(stderr);
    }
    ::dup2(saved, 2);
    ::close(saved);
    state.counters["findings"] = kFindingsPeer;
    state.counters["findings_per_s"] =
        benchmark::Counter(static_cast<double>(kFindingsPeer) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(BM_SigilCheckMillionFindings, text, "text")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_SigilCheckMillionFindings, json, "json")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_SigilCheckMillionFindings, sarif, "sarif")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LibraryPrinterPeer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Removes the generated files after the run.
struct Cleanup {
    ~Cleanup() {
        std::remove(("/tmp/nolva-bench-sigil-" + std::to_string(::getpid()) + "-" + std::to_string(kFindings)).c_str());
        std::remove(("/tmp/nolva-bench-sigil-" + std::to_string(::getpid()) + "-" + std::to_string(kFindingsPeer)).c_str());
    }
} cleanup;

}  // namespace

BENCHMARK_MAIN();
