// `nolva map` end to end on a database of 10,000 tables and 15,000 foreign
// keys: reading the catalog, the ring layout and writing the SVG, measured
// as the wall time of the real program. Two sources:
//   - PostgreSQL, on the server the PG* variables name (scripts/bench-cli.sh
//     starts a throwaway one); skipped when none answers;
//   - SQLite, a main file with four attached ones.
//   - the pg_dump --schema-only file of that PostgreSQL database, read as a
//     SQL file (no server involved in the timed runs); the time pg_dump took
//     to write it is shown beside it (counter pg_dump_s);
// The databases are built on first use and kept (PostgreSQL database
// "nolva_bench_10k", /tmp/nolva-bench-10k/*.db) so later runs start at once.
#include <fcntl.h>
#include <libpq-fe.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_spawn.h"

#include "bench_pg.h"

extern char **environ;

namespace {

using bench::pg_connect;
using bench::pg_exec;

constexpr int kTables = 10000;
constexpr const char *kPgDatabase = "nolva_bench_10k";
constexpr const char *kSqliteDir = "/tmp/nolva-bench-10k";

const char *const kActions[] = {"CASCADE", "SET NULL", "RESTRICT", "NO ACTION", "SET DEFAULT"};

// The tables' foreign keys: every table but the first points at an earlier
// one, odd tables at a second one, table 2 at a third: 15,000 keys.
std::vector<std::pair<int, int>> foreign_keys() {
    std::vector<std::pair<int, int>> keys;
    for (int i = 1; i < kTables; ++i) {
        keys.emplace_back(i, static_cast<int>((static_cast<long long>(i) * 2654435761LL) % i));
        if (i % 2 == 1 && i > 1) keys.emplace_back(i, static_cast<int>((static_cast<long long>(i) * 40503LL) % i));
    }
    keys.emplace_back(2, 0);
    keys.emplace_back(2, 1);
    return keys;
}

// DDL of table `i`; `schema_of` names where table j lives, `qualify` whether
// references name the schema (PostgreSQL) or not (SQLite, one file each).
std::string table_sql(int i, const std::string &schema, const std::vector<std::pair<int, int>> &keys,
                      bool postgres, int schemas) {
    std::string name = "t" + std::to_string(i);
    std::string sql = "CREATE TABLE " + schema + "." + name +
                      " (id bigint PRIMARY KEY, name text NOT NULL, created_at timestamp, amount numeric(12,2)";
    int n = 0;
    for (const auto &[from, to] : keys) {
        if (from != i) continue;
        // SQLite keys cannot cross files: those become plain columns.
        bool same_file = to % schemas == i % schemas;
        sql += ", ref" + std::to_string(n) + "_id bigint";
        if (postgres || same_file) {
            std::string target = postgres ? "s" + std::to_string(to % schemas) + ".t" + std::to_string(to)
                                          : "t" + std::to_string(to);
            sql += " REFERENCES " + target + " (id) ON DELETE " + kActions[(i + n) % 5];
        }
        ++n;
    }
    return sql + ");\n";
}

// Creates the PostgreSQL database unless a complete one is there already.
std::string prepare_postgres() {
    PGconn *conn = pg_connect(kPgDatabase);
    if (PQstatus(conn) == CONNECTION_OK) {
        PGresult *res = PQexec(conn, "SELECT 1 FROM pg_class WHERE relname = 'complete' AND relkind = 'v'");
        bool complete = PQntuples(res) == 1;
        PQclear(res);
        PQfinish(conn);
        if (complete) return {};
    } else {
        PQfinish(conn);
    }
    PGconn *admin = pg_connect(nullptr);
    if (PQstatus(admin) != CONNECTION_OK) {
        std::string why = std::string("no PostgreSQL server: ") + PQerrorMessage(admin);
        PQfinish(admin);
        return why;
    }
    pg_exec(admin, std::string("DROP DATABASE IF EXISTS ") + kPgDatabase);
    bool created = pg_exec(admin, std::string("CREATE DATABASE ") + kPgDatabase);
    PQfinish(admin);
    if (!created) return "cannot create the benchmark database";
    conn = pg_connect(kPgDatabase);
    constexpr int schemas = 10;
    std::string sql;
    for (int s = 0; s < schemas; ++s) sql += "CREATE SCHEMA s" + std::to_string(s) + ";\n";
    bool ok = pg_exec(conn, sql);
    auto keys = foreign_keys();
    // Batches keep each transaction's locks within the server's lock table.
    for (int start = 0; ok && start < kTables; start += 250) {
        sql = "BEGIN;\n";
        for (int i = start; i < start + 250 && i < kTables; ++i) {
            sql += table_sql(i, "s" + std::to_string(i % schemas), keys, true, schemas);
            if (i % 10 == 0) sql += "COMMENT ON TABLE s" + std::to_string(i % schemas) + ".t" + std::to_string(i) + " IS 'table " + std::to_string(i) + "';\n";
        }
        ok = pg_exec(conn, sql + "COMMIT;");
    }
    ok = ok && pg_exec(conn, "ANALYZE") && pg_exec(conn, "CREATE VIEW public.complete AS SELECT 1 AS done");
    PQfinish(conn);
    return ok ? std::string{} : "cannot fill the benchmark database";
}

bool sqlite_exec(sqlite3 *db, const std::string &sql) {
    char *message = nullptr;
    bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
    if (!ok) std::fprintf(stderr, "bench setup: %s\n", message ? message : "failed");
    sqlite3_free(message);
    return ok;
}

// Creates the SQLite files (main plus s1..s4) unless they are complete.
std::vector<std::string> prepare_sqlite() {
    constexpr int schemas = 5;
    std::string dir = kSqliteDir;
    std::vector<std::string> args = {dir + "/s0.db"};
    for (int s = 1; s < schemas; ++s) {
        args.push_back("--attach");
        args.push_back("s" + std::to_string(s) + "=" + dir + "/s" + std::to_string(s) + ".db");
    }
    std::string marker = dir + "/complete";
    struct stat st {};
    if (::stat(marker.c_str(), &st) == 0) return args;
    ::mkdir(dir.c_str(), 0755);
    for (int s = 0; s < schemas; ++s) std::remove((dir + "/s" + std::to_string(s) + ".db").c_str());
    sqlite3 *db = nullptr;
    sqlite3_open((dir + "/s0.db").c_str(), &db);
    bool ok = sqlite_exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;");
    for (int s = 1; ok && s < schemas; ++s) {
        ok = sqlite_exec(db, "ATTACH '" + dir + "/s" + std::to_string(s) + ".db' AS s" + std::to_string(s));
    }
    auto keys = foreign_keys();
    std::string sql = "BEGIN;\n";
    for (int i = 0; i < kTables; ++i) {
        std::string schema = i % schemas == 0 ? "main" : "s" + std::to_string(i % schemas);
        sql += table_sql(i, schema, keys, false, schemas);
    }
    ok = ok && sqlite_exec(db, sql + "COMMIT; ANALYZE;");
    sqlite3_close(db);
    if (ok) std::fclose(std::fopen(marker.c_str(), "w"));
    return args;
}

// Wall time of one run of nolva; false when it failed.
bool run_nolva(const std::vector<std::string> &args) {
    std::vector<std::string> words = {NOLVA_CLI};
    words.insert(words.end(), args.begin(), args.end());
    return bench::run_quietly(words);
}

void measure(benchmark::State &state, const std::vector<std::string> &source) {
    std::string out = std::string(kSqliteDir) + "-map.svg";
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
    // One more run with the step timings on standard error, for the record.
    args.back() = "-v";
    run_nolva(args);
}

void BM_MapPostgres10k(benchmark::State &state) {
    std::string why = prepare_postgres();
    if (!why.empty()) {
        state.SkipWithError(why.c_str());
        for (auto _ : state) {
        }
        return;
    }
    measure(state, {std::string("dbname=") + kPgDatabase});
}

void BM_MapSqlite10k(benchmark::State &state) { measure(state, prepare_sqlite()); }

void BM_MapPgDump10k(benchmark::State &state) {
    std::string why = prepare_postgres();
    std::string dump = std::string(kSqliteDir) + "/pg-dump.sql";
    double dump_seconds = 0;
    if (why.empty()) {
        ::mkdir(kSqliteDir, 0755);
        std::string command = std::string("pg_dump --schema-only -d ") + kPgDatabase + " -f " + dump;
        auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) why = "pg_dump failed";
        dump_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (!why.empty()) {
        state.SkipWithError(why.c_str());
        for (auto _ : state) {
        }
        return;
    }
    measure(state, {dump});
    struct stat st {};
    if (::stat(dump.c_str(), &st) == 0) state.counters["dump_MB"] = static_cast<double>(st.st_size) / 1e6;
    state.counters["pg_dump_s"] = dump_seconds;
}

}  // namespace

BENCHMARK(BM_MapPostgres10k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MapSqlite10k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MapPgDump10k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_MAIN();
