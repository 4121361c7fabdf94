// The libpq calls the PostgreSQL benchmarks set their databases up with.
#ifndef NOLVA_BENCH_PG_H
#define NOLVA_BENCH_PG_H

#include <libpq-fe.h>

#include <cstdio>
#include <string>

namespace bench {

// Runs `sql`; on failure prints the server's message and returns false.
inline bool pg_exec(PGconn *conn, const std::string &sql) {
    PGresult *res = PQexec(conn, sql.c_str());
    bool ok = PQresultStatus(res) == PGRES_COMMAND_OK || PQresultStatus(res) == PGRES_TUPLES_OK;
    if (!ok) std::fprintf(stderr, "bench setup: %s", PQresultErrorMessage(res));
    PQclear(res);
    return ok;
}

// A connection to `dbname` (the default database when null) through the
// PG* variables, without notices on standard error.
inline PGconn *pg_connect(const char *dbname) {
    const char *keys[] = {"dbname", "connect_timeout", nullptr};
    const char *values[] = {dbname, "5", nullptr};
    PGconn *conn = PQconnectdbParams(keys, values, 0);
    PQsetNoticeProcessor(conn, [](void *, const char *) {}, nullptr);
    return conn;
}

}  // namespace bench

#endif
