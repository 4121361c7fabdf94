// `nolva map` end to end on a MySQL/MariaDB server holding 10,000 tables of
// 12 columns in 10 databases, with 15,000 foreign keys (many across
// databases): connecting, the catalog queries, the ring layout and writing
// the SVG, measured as the wall time of the real program. Beside it, the
// peer figure: the mysql client running the same catalog queries (their
// rows printed to /dev/null), in the same run.
//
//   scripts/with-mariadb.sh build/release/bench/bench_mysql_map
//
// The server is the one NOLVA_TEST_MYSQL_* describe; without them the
// benchmark reports itself skipped. The databases are built on first use
// and kept ("nolva_bench_m0" ... "nolva_bench_m9"), so later runs against
// the same server start at once.
#include <fcntl.h>
#include <mysql.h>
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

#include "mysql_queries.h"

extern char **environ;

namespace {

constexpr int kTables = 10000;
constexpr int kDatabases = 10;
constexpr int kColumns = 12;
constexpr const char *kPrefix = "nolva_bench_m";

const char *const kActions[] = {"CASCADE", "SET NULL", "RESTRICT", "NO ACTION"};
const char *const kTypes[] = {"VARCHAR(100) NOT NULL", "DATETIME", "DECIMAL(12,2)", "INT", "TEXT",
                              "ENUM('a','b','c')", "DOUBLE", "CHAR(8)", "TINYINT(1) NOT NULL", "DATE",
                              "BIGINT UNSIGNED"};

std::string env(const char *name) {
    const char *value = std::getenv(name);
    return value ? value : "";
}

std::string database(int i) { return kPrefix + std::to_string(i % kDatabases); }

// Every table but the first points at an earlier one, odd tables at a second:
// 15,000 keys.
std::vector<int> targets(int i) {
    std::vector<int> to;
    if (i > 0) to.push_back(static_cast<int>((static_cast<long long>(i) * 2654435761LL) % i));
    if (i % 2 == 1 && i > 1) to.push_back(static_cast<int>((static_cast<long long>(i) * 40503LL) % i));
    return to;
}

std::string table_sql(int i) {
    std::vector<int> to = targets(i);
    std::string sql = "CREATE TABLE `" + database(i) + "`.t" + std::to_string(i) + " (id BIGINT PRIMARY KEY";
    int plain = kColumns - 1 - static_cast<int>(to.size());
    for (int c = 0; c < plain; ++c) sql += ", c" + std::to_string(c) + " " + kTypes[c];
    for (size_t k = 0; k < to.size(); ++k) sql += ", ref" + std::to_string(k) + "_id BIGINT";
    for (size_t k = 0; k < to.size(); ++k) {
        sql += ", FOREIGN KEY (ref" + std::to_string(k) + "_id) REFERENCES `" + database(to[k]) + "`.t" +
               std::to_string(to[k]) + " (id) ON DELETE " + kActions[(i + static_cast<int>(k)) % 4];
    }
    sql += ")";
    if (i % 10 == 0) sql += " COMMENT='table " + std::to_string(i) + "'";
    return sql + ";\n";
}

class Client {
public:
    Client() {
        db_ = mysql_init(nullptr);
        unsigned timeout = 10;
        mysql_optionsv(db_, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
        if (!mysql_real_connect(db_, env("NOLVA_TEST_MYSQL_HOST").c_str(), env("NOLVA_TEST_MYSQL_USER").c_str(),
                                env("NOLVA_TEST_MYSQL_PASSWORD").c_str(), nullptr,
                                static_cast<unsigned>(std::atoi(env("NOLVA_TEST_MYSQL_PORT").c_str())), nullptr,
                                CLIENT_MULTI_STATEMENTS)) {
            error_ = mysql_error(db_);
        }
    }
    ~Client() { mysql_close(db_); }
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;
    const std::string &error() const { return error_; }

    // Runs statements; the number of rows of the first result, or -1 on failure.
    long exec(const std::string &sql) {
        if (mysql_real_query(db_, sql.data(), sql.size()) != 0) {
            std::fprintf(stderr, "bench setup: %s\n", mysql_error(db_));
            return -1;
        }
        long rows = 0;
        bool first = true;
        do {
            if (MYSQL_RES *res = mysql_store_result(db_)) {
                if (first) rows = static_cast<long>(mysql_num_rows(res));
                mysql_free_result(res);
            }
            first = false;
        } while (mysql_next_result(db_) == 0);
        if (mysql_errno(db_) != 0) {
            std::fprintf(stderr, "bench setup: %s\n", mysql_error(db_));
            return -1;
        }
        return rows;
    }

private:
    MYSQL *db_ = nullptr;
    std::string error_;
};

// Creates the databases unless a complete set is there; empty on success.
std::string prepare() {
    if (env("NOLVA_TEST_MYSQL_URL").empty()) return "NOLVA_TEST_MYSQL_URL is not set (run under scripts/with-mariadb.sh)";
    Client client;
    if (!client.error().empty()) return "no MySQL/MariaDB server: " + client.error();
    std::string marker = std::string("SELECT 1 FROM information_schema.TABLES WHERE TABLE_SCHEMA = '") + kPrefix +
                         "0' AND TABLE_NAME = 'complete'";
    if (client.exec(marker) == 1) return {};
    std::fprintf(stderr, "creating %d tables (once per server)...\n", kTables);
    std::string sql = "SET SESSION foreign_key_checks = 0;";
    for (int d = 0; d < kDatabases; ++d) {
        sql += "DROP DATABASE IF EXISTS " + database(d) + "; CREATE DATABASE " + database(d) + ";";
    }
    if (client.exec(sql) < 0) return "cannot create the benchmark databases";
    for (int start = 0; start < kTables; start += 200) {
        sql.clear();
        for (int i = start; i < start + 200 && i < kTables; ++i) sql += table_sql(i);
        if (client.exec(sql) < 0) return "cannot create the benchmark tables";
    }
    if (client.exec("CREATE VIEW " + database(0) + ".complete AS SELECT 1 AS done") < 0) {
        return "cannot finish the benchmark databases";
    }
    return {};
}

// Runs `words` with standard output to `out` (and standard error to
// /dev/null when `quiet`); true when it exited with 0.
bool run(std::vector<std::string> words, const char *out = "/dev/null", bool quiet = false) {
    std::vector<char *> argv;
    for (auto &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (quiet) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string in_list() {
    std::string in;
    for (int d = 0; d < kDatabases; ++d) in += (d ? ",'" : "('") + database(d) + "'";
    return in + ")";
}

void BM_MapMysql10k(benchmark::State &state) {
    std::string why = prepare();
    if (!why.empty()) {
        state.SkipWithError(why.c_str());
        for (auto _ : state) {
        }
        return;
    }
    std::string out = "/tmp/nolva-bench-mysql-10k.svg";
    std::vector<std::string> args = {NOLVA_CLI, "map", env("NOLVA_TEST_MYSQL_URL") + database(0),
                                     "--schema", std::string(kPrefix) + "*", "-o", out, "-q"};
    // The peer: the mysql client, batch mode, the same queries in one session.
    std::string queries;
    for (const auto &q : nolva::cli::mysql_queries::all(in_list(), true)) queries += q + ";\n";
    std::vector<std::string> peer = {"mysql", "--no-defaults", "--batch", "--skip-column-names",
                                     "-h", env("NOLVA_TEST_MYSQL_HOST"), "-P", env("NOLVA_TEST_MYSQL_PORT"),
                                     "-u", env("NOLVA_TEST_MYSQL_USER"), "-e", queries};
    ::setenv("MYSQL_PWD", env("NOLVA_TEST_MYSQL_PASSWORD").c_str(), 1);  // kept off the command line
    double peer_seconds = 0;
    for (auto _ : state) {
        if (!run(args)) {
            state.SkipWithError("nolva map failed");
            break;
        }
        state.PauseTiming();
        auto start = std::chrono::steady_clock::now();
        bool ok = run(peer, "/dev/null", true);
        peer_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ok) state.counters["peer_failed"] = 1;
        state.ResumeTiming();
    }
    state.counters["mysql_client_ms"] = 1000 * peer_seconds / static_cast<double>(state.iterations());
    struct stat st {};
    if (::stat(out.c_str(), &st) == 0) state.counters["svg_MB"] = static_cast<double>(st.st_size) / 1e6;
    // One more run with the step timings on standard error, for the record.
    args.back() = "-v";
    run(args);
}

}  // namespace

BENCHMARK(BM_MapMysql10k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_MAIN();
