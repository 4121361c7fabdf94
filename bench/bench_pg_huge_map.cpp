// `nolva map` on a PostgreSQL database of 100,000 tables (12 columns each,
// 10 schemas, 150,000 foreign keys), ring layout, SVG to a file: the wall
// time of the real program, and beside it the time psql takes to run the
// same catalog queries (unaligned, into /dev/null) on the same server, so the
// program's own share shows. One more run prints nolva's step timings (-v),
// and a run with --count-rows shows that exact counts of every table fit in
// the server's lock table.
//
// Run it with bench/pg-huge-map.sh, which starts a throwaway cluster. The
// database is built on the server by one DO block (a commit per 500 tables)
// and kept in the cluster for later runs. NOLVA_BENCH_TABLES sets another size.
#include <fcntl.h>
#include <libpq-fe.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_pg.h"

#include "pg_queries.h"

extern char **environ;

namespace {

using bench::pg_connect;
using bench::pg_exec;

int table_count() {
    const char *n = std::getenv("NOLVA_BENCH_TABLES");
    return n && std::atoi(n) > 0 ? std::atoi(n) : 100000;
}

std::string database() { return "nolva_bench_" + std::to_string(table_count()); }

// Table i lives in schema s(i % 10), has 12 columns and points at one
// earlier table (two for odd i), picked by a multiplicative hash: 1.5 keys
// per table, spread over the tables (i * K % i alone would be 0 for all).
std::string build_sql(int tables) {
    return "DO $$\n"
           "DECLARE\n"
           "  n int := " + std::to_string(tables) + "; j int; ddl text;\n"
           "  actions text[] := ARRAY['CASCADE', 'SET NULL', 'RESTRICT', 'NO ACTION', 'SET DEFAULT'];\n"
           "BEGIN\n"
           "  FOR s IN 0..9 LOOP EXECUTE format('CREATE SCHEMA s%s', s); END LOOP;\n"
           "  FOR i IN 0..n - 1 LOOP\n"
           "    ddl := format('CREATE TABLE s%s.t%s (id bigint PRIMARY KEY, ref0_id bigint', i % 10, i);\n"
           "    IF i > 0 THEN\n"
           "      j := (i::bigint * 2654435761 % 4294967296 % i)::int;\n"
           "      ddl := ddl || format(' REFERENCES s%s.t%s ON DELETE %s', j % 10, j, actions[1 + i % 5]);\n"
           "    END IF;\n"
           "    ddl := ddl || ', ref1_id bigint';\n"
           "    IF i % 2 = 1 AND i > 1 THEN\n"
           "      j := ((i::bigint * 2246822519 % 4294967296 + 1) % i)::int;\n"
           "      ddl := ddl || format(' REFERENCES s%s.t%s ON DELETE %s', j % 10, j, actions[1 + (i + 1) % 5]);\n"
           "    END IF;\n"
           "    ddl := ddl || ', code integer NOT NULL, qty integer, amount bigint, flag boolean, score double "
           "precision, created_at timestamptz NOT NULL, updated_at timestamp, due date, ratio real)';\n"
           "    EXECUTE ddl;\n"
           "    IF i % 10 = 0 THEN\n"
           "      EXECUTE format('COMMENT ON TABLE s%s.t%s IS %L', i % 10, i, 'table ' || i);\n"
           "    END IF;\n"
           "    IF i % 500 = 499 THEN COMMIT; END IF;\n"
           "  END LOOP;\n"
           "END $$";
}

// Creates the database unless a complete one is there already; "" when ready.
std::string prepare() {
    std::string name = database();
    PGconn *conn = pg_connect(name.c_str());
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
    pg_exec(admin, "DROP DATABASE IF EXISTS " + name);
    bool created = pg_exec(admin, "CREATE DATABASE " + name);
    PQfinish(admin);
    if (!created) return "cannot create the benchmark database";
    conn = pg_connect(name.c_str());
    auto started = std::chrono::steady_clock::now();
    bool ok = pg_exec(conn, build_sql(table_count())) &&
              pg_exec(conn, "VACUUM ANALYZE pg_catalog.pg_class, pg_catalog.pg_attribute, pg_catalog.pg_constraint, "
                            "pg_catalog.pg_index, pg_catalog.pg_description, pg_catalog.pg_namespace, "
                            "pg_catalog.pg_inherits, pg_catalog.pg_depend, pg_catalog.pg_trigger") &&
              pg_exec(conn, "CREATE VIEW public.complete AS SELECT 1 AS done");
    PQfinish(conn);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    std::fprintf(stderr, "bench setup: %d tables built in %.1f s\n", table_count(), took.count());
    return ok ? std::string{} : "cannot fill the benchmark database";
}

// Runs a program with standard output (and, unless `show_err`, standard
// error) sent to /dev/null; its wall time in seconds, negative on failure.
double run(const std::vector<std::string> &words, bool show_err = false) {
    std::vector<std::string> copy = words;
    std::vector<char *> argv;
    for (auto &w : copy) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (!show_err) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    auto started = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took.count() : -1;
}

// The catalog queries of one nolva run, as a psql script.
std::string psql_script() {
    namespace q = nolva::cli::pg_sql;
    std::string path = "/tmp/nolva-bench-pg-queries.sql";
    std::string sql = std::string(q::session) + ";\n" + q::begin + ";\n" + q::database + ";\n" + q::relations +
                      ";\n" + q::columns + ";\n" + q::keys(150000) + ";\n" + q::statistics +
                      ";\nCOMMIT;\n";
    FILE *f = std::fopen(path.c_str(), "w");
    if (f) {
        std::fputs(sql.c_str(), f);
        std::fclose(f);
    }
    return path;
}

void skip(benchmark::State &state, const std::string &why) {
    state.SkipWithError(why.c_str());
    for (auto _ : state) {
    }
}

void BM_MapPostgresHuge(benchmark::State &state) {
    std::string why = prepare();
    if (!why.empty()) return skip(state, why);
    std::string svg = "/tmp/nolva-bench-pg-huge.svg";
    std::vector<std::string> nolva = {NOLVA_CLI, "map", "dbname=" + database(), "--layout", "ring", "-o", svg, "-q"};
    std::vector<std::string> psql = {"psql", "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-d", database(),
                                     "-f", psql_script(), "-o", "/dev/null"};
    double psql_total = 0;
    for (auto _ : state) {
        double took = run(nolva);
        if (took < 0) {
            state.SkipWithError("nolva map failed");
            break;
        }
        state.SetIterationTime(took);
        double peer = run(psql);
        if (peer < 0) {
            state.SkipWithError("psql failed");
            break;
        }
        psql_total += peer;
    }
    state.counters["tables"] = table_count();
    state.counters["psql_s"] = benchmark::Counter(psql_total, benchmark::Counter::kAvgIterations);
    struct stat st {};
    if (::stat(svg.c_str(), &st) == 0) state.counters["svg_MB"] = static_cast<double>(st.st_size) / 1e6;
    // One more run with the step timings on standard error, for the record.
    nolva.back() = "-v";
    run(nolva, true);
    std::remove(svg.c_str());  // a gigabyte
}

void BM_CountRowsPostgresHuge(benchmark::State &state) {
    std::string why = prepare();
    if (!why.empty()) return skip(state, why);
    std::vector<std::string> nolva = {NOLVA_CLI, "map", "dbname=" + database(), "--layout", "ring", "--count-rows", "-o",
                                      "/tmp/nolva-bench-pg-huge-counted.svg", "-v"};
    for (auto _ : state) {
        double took = run(nolva, true);
        if (took < 0) {
            state.SkipWithError("nolva map --count-rows failed");
            break;
        }
        state.SetIterationTime(took);
    }
    std::remove(nolva[7].c_str());
}

}  // namespace

BENCHMARK(BM_MapPostgresHuge)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_CountRowsPostgresHuge)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_MAIN();
