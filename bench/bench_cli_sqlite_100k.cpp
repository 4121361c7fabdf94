// `nolva map` end to end on 100,000 SQLite tables: a main file and nine
// attached ones of 10,000 tables each (12 columns, 1.5 foreign keys per
// table, all within their file as SQLite requires), ring layout, the SVG
// written to a file. Measured as the wall time of the real program; one
// more run with -v prints where the time goes (reading the catalog,
// building the map, layout, writing) to standard error.
//
// The files are built on first use, one transaction each, and kept in
// /tmp/nolva-bench-100k so that later runs start at once.
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_spawn.h"

extern char **environ;

namespace {

constexpr int kFiles = 10;
constexpr int kTablesPerFile = 10000;
constexpr const char *kDir = "/tmp/nolva-bench-100k";

const char *const kActions[] = {"CASCADE", "SET NULL", "RESTRICT", "NO ACTION", "SET DEFAULT"};

std::string file_path(int f) { return std::string(kDir) + "/f" + std::to_string(f) + ".db"; }

// Table t of a file: 12 columns, a key to an earlier table of the file for
// every table but the first, a second one for every odd table.
std::string table_sql(int f, int t) {
    std::string sql = "CREATE TABLE f" + std::to_string(f) + "_t" + std::to_string(t) +
                      " (id INTEGER PRIMARY KEY, name TEXT NOT NULL, created_at TEXT, amount NUMERIC,"
                      " status TEXT, note TEXT, code TEXT, qty INTEGER, price REAL, flag INTEGER";
    auto ref = [&](int n, int to) {
        sql += ", ref" + std::to_string(n) + "_id INTEGER REFERENCES f" + std::to_string(f) + "_t" +
               std::to_string(to) + " (id) ON DELETE " + kActions[(t + n) % 5];
    };
    if (t > 0) {
        ref(0, static_cast<int>((t * 2654435761LL) % t));
    } else {
        sql += ", ref0_id INTEGER";
    }
    if (t % 2 == 1 && t > 1) {
        ref(1, static_cast<int>((t * 40503LL) % t));
    } else {
        sql += ", ref1_id INTEGER";
    }
    return sql + ");\n";
}

bool exec(sqlite3 *db, const std::string &sql) {
    char *message = nullptr;
    bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
    if (!ok) std::fprintf(stderr, "bench setup: %s\n", message ? message : "failed");
    sqlite3_free(message);
    return ok;
}

// The nolva arguments naming the ten files; builds them unless complete.
std::vector<std::string> prepare() {
    std::vector<std::string> args = {file_path(0)};
    for (int f = 1; f < kFiles; ++f) {
        args.push_back("--attach");
        args.push_back("f" + std::to_string(f) + "=" + file_path(f));
    }
    const std::string marker = std::string(kDir) + "/complete";
    struct stat st {};
    if (::stat(marker.c_str(), &st) == 0) return args;
    ::mkdir(kDir, 0755);
    const auto started = std::chrono::steady_clock::now();
    bool ok = true;
    for (int f = 0; ok && f < kFiles; ++f) {
        std::remove(file_path(f).c_str());
        sqlite3 *db = nullptr;
        ok = sqlite3_open(file_path(f).c_str(), &db) == SQLITE_OK &&
             exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;");
        std::string sql = "BEGIN;\n";
        for (int t = 0; t < kTablesPerFile; ++t) sql += table_sql(f, t);
        ok = ok && exec(db, sql + "COMMIT;");
        sqlite3_close(db);
    }
    if (!ok) return {};
    std::fclose(std::fopen(marker.c_str(), "w"));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    std::fprintf(stderr, "built %d files of %d tables in %.1f s\n", kFiles, kTablesPerFile,
                 took.count());
    return args;
}

bool run_nolva(const std::vector<std::string> &args) {
    std::vector<std::string> words = {NOLVA_CLI};
    words.insert(words.end(), args.begin(), args.end());
    return bench::run_quietly(words);
}

void BM_MapSqlite100k(benchmark::State &state) {
    std::vector<std::string> source = prepare();
    if (source.empty()) {
        state.SkipWithError("cannot build the SQLite files");
        for (auto _ : state) {
        }
        return;
    }
    const std::string out = std::string(kDir) + "-map.svg";
    std::vector<std::string> args = {"map"};
    args.insert(args.end(), source.begin(), source.end());
    args.insert(args.end(), {"-o", out, "-q"});
    for (auto _ : state) {
        if (!run_nolva(args)) {
            state.SkipWithError("nolva map failed");
            break;
        }
    }
    struct stat st {};
    if (::stat(out.c_str(), &st) == 0) state.counters["svg_MB"] = static_cast<double>(st.st_size) / 1e6;
    args.back() = "-v";
    run_nolva(args);
    std::remove(out.c_str());
}

}  // namespace

BENCHMARK(BM_MapSqlite100k)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);
BENCHMARK_MAIN();
