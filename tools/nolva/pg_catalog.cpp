// Reads the catalog of a PostgreSQL database with libpq in a handful of
// queries (relations, columns, keys, statistics, sizes), each returning the
// rows of every schema at once, inside one read-only transaction so that
// they all see the same catalog snapshot. Partitions are folded into their
// root table: their rows and sizes are added to it and they are not drawn.
#include <libpq-fe.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>

#include "errors.h"
#include "progress.h"
#include "readers.h"

namespace nolva::cli {

namespace {

// The schemas PostgreSQL keeps for itself.
constexpr const char *user_schemas =
    "n.nspname NOT IN ('pg_catalog', 'information_schema') AND n.nspname NOT LIKE 'pg\\_toast%' "
    "AND n.nspname NOT LIKE 'pg\\_temp\\_%'";

// The first line of a libpq message, without the severity word.
std::string one_line(const char *message) {
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    size_t newline = text.find('\n');
    if (newline != std::string::npos) text.erase(newline);
    for (const char *severity : {"FATAL:  ", "ERROR:  "}) {
        size_t at = text.find(severity);
        if (at != std::string::npos) text.erase(at, std::strlen(severity));
    }
    return text.empty() ? "unknown error" : text;
}

class Result {
public:
    explicit Result(PGresult *res) : res_(res) {}
    ~Result() { PQclear(res_); }
    Result(Result &&other) noexcept : res_(other.res_) { other.res_ = nullptr; }
    Result(const Result &) = delete;
    Result &operator=(const Result &) = delete;
    Result &operator=(Result &&) = delete;

    int rows() const { return PQntuples(res_); }
    bool null(int row, int col) const { return PQgetisnull(res_, row, col) != 0; }
    std::string text(int row, int col) const { return PQgetvalue(res_, row, col); }
    const char *raw(int row, int col) const { return PQgetvalue(res_, row, col); }
    int64_t integer(int row, int col) const { return std::strtoll(PQgetvalue(res_, row, col), nullptr, 10); }
    uint32_t oid(int row, int col) const {
        return static_cast<uint32_t>(std::strtoul(PQgetvalue(res_, row, col), nullptr, 10));
    }
    double real(int row, int col) const { return std::strtod(PQgetvalue(res_, row, col), nullptr); }
    bool boolean(int row, int col) const { return PQgetvalue(res_, row, col)[0] == 't'; }
    char letter(int row, int col) const { return PQgetvalue(res_, row, col)[0]; }

private:
    PGresult *res_;
};

class Connection {
public:
    explicit Connection(const std::string &conninfo)
        : shown_(redact_conninfo(conninfo)), secrets_(conninfo_secrets(conninfo)) {
        // Defaults first: the connection string given by the user overrides them.
        std::vector<const char *> keys = {"fallback_application_name"};
        std::vector<const char *> values = {"nolva"};
        if (std::getenv("PGCONNECT_TIMEOUT") == nullptr) {
            keys.push_back("connect_timeout");
            values.push_back("10");
        }
        keys.push_back("dbname");
        values.push_back(conninfo.c_str());
        keys.push_back(nullptr);
        values.push_back(nullptr);
        conn_ = PQconnectdbParams(keys.data(), values.data(), 1);
        owner_.reset(conn_);  // closed however the constructor ends
        if (conn_ == nullptr) throw Failure(shown_ + ": out of memory");
        if (PQstatus(conn_) != CONNECTION_OK) {
            throw Failure(shown_ + ": " + scrub(one_line(PQerrorMessage(conn_)), secrets_));
        }
        PQsetNoticeProcessor(conn_, [](void *, const char *) {}, nullptr);
        if (PQserverVersion(conn_) < 100000) {
            throw Failure(shown_ + ": PostgreSQL " + std::to_string(PQserverVersion(conn_) / 10000) +
                          " is too old (10 or later is needed)");
        }
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    int version() const { return PQserverVersion(conn_); }
    const std::string &shown() const { return shown_; }

    // Runs `sql`; a failure throws with the server's message.
    Result query(const std::string &sql) {
        std::optional<Result> result = try_query(sql);
        if (!result) throw Failure(shown_ + ": " + last_error_);
        return std::move(*result);
    }

    // Runs `sql`; nullopt on failure, with the message kept in last_error().
    std::optional<Result> try_query(const std::string &sql) {
        PGresult *res = PQexec(conn_, sql.c_str());
        ExecStatusType status = PQresultStatus(res);
        if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) return std::optional<Result>(std::in_place, res);
        const char *primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        last_error_ = scrub(one_line(primary ? primary : PQerrorMessage(conn_)), secrets_);
        PQclear(res);
        return std::nullopt;
    }
    const std::string &last_error() const { return last_error_; }

    std::string quote_ident(const std::string &name) {
        char *quoted = PQescapeIdentifier(conn_, name.c_str(), name.size());
        if (quoted == nullptr) throw Failure(shown_ + ": " + one_line(PQerrorMessage(conn_)));
        std::string out = quoted;
        PQfreemem(quoted);
        return out;
    }

private:
    std::string shown_;
    std::vector<std::string> secrets_;
    struct Closer {
        void operator()(PGconn *conn) const { PQfinish(conn); }
    };
    std::string last_error_;
    std::unique_ptr<PGconn, Closer> owner_;
    PGconn *conn_ = nullptr;
};

struct RelationRow {
    long index = -1;      // into Catalog::relations; for a partition, its root's
    uint32_t parent = 0;  // the partitioned table a partition belongs to
    char relkind = 'r';
    bool partition = false;
    int64_t own_rows = -1;
};

class PgReader {
public:
    PgReader(Connection &conn, const ReadOptions &options) : conn_(conn), options_(options) {}

    Catalog read() {
        Catalog catalog;
        conn_.query("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        {
            Result db = conn_.query("SELECT current_database()");
            catalog.database = db.text(0, 0);
        }
        read_schemas(catalog);
        read_relations(catalog);
        note(catalog.relations.size(), "relations");
        read_columns(catalog);
        read_keys(catalog);
        note(catalog.foreign_keys.size(), "foreign keys");
        if (options_.count_rows) count_rows(catalog);
        read_statistics(catalog);
        if (options_.sizes) read_sizes(catalog);
        conn_.query("COMMIT");
        return catalog;
    }

private:
    void note(size_t count, const char *what) {
        if (options_.progress) options_.progress->detail(std::to_string(count) + " " + what);
    }

    // The catalog entry a relation of the result is drawn as (its root for a
    // partition), or -1 when it is not drawn.
    long drawn_index(uint32_t oid) {
        auto it = rels_.find(oid);
        return it == rels_.end() ? -1 : it->second.index;
    }

    // Every user schema, so that a filter matching none can list them.
    void read_schemas(Catalog &catalog) {
        Result res = conn_.query("SELECT n.nspname FROM pg_catalog.pg_namespace n WHERE " +
                                 std::string(user_schemas) + " ORDER BY n.nspname");
        for (int r = 0; r < res.rows(); ++r) catalog.schemas.push_back(res.text(r, 0));
    }

    void read_relations(Catalog &catalog) {
        Result res = conn_.query(
            "SELECT c.oid, n.nspname, c.relname, c.relkind, c.relispartition, c.reltuples::float8, "
            "c.relpages, i.inhparent, d.description, coalesce(x.indexes, 0) "
            "FROM pg_catalog.pg_class c "
            "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
            "LEFT JOIN pg_catalog.pg_inherits i ON c.relispartition AND i.inhrelid = c.oid "
            "LEFT JOIN pg_catalog.pg_description d ON d.objoid = c.oid "
            "AND d.classoid = 'pg_catalog.pg_class'::regclass AND d.objsubid = 0 "
            "LEFT JOIN (SELECT indrelid, count(*) AS indexes FROM pg_catalog.pg_index GROUP BY indrelid) x "
            "ON x.indrelid = c.oid "
            "WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') AND " +
            std::string(user_schemas) + " ORDER BY n.nspname, c.relname");
        bool minus_one_is_unknown = conn_.version() >= 140000;
        for (int r = 0; r < res.rows(); ++r) {
            RelationRow row;
            row.relkind = res.letter(r, 3);
            row.partition = res.boolean(r, 4);
            row.parent = res.null(r, 7) ? 0 : res.oid(r, 7);
            double tuples = res.real(r, 5);
            // Before version 14 a table never analysed showed 0 tuples in 0
            // pages; since then -1.
            bool known = minus_one_is_unknown ? tuples >= 0 : !(tuples == 0 && res.integer(r, 6) == 0);
            if (known && tuples >= 0 && row.relkind != 'v') row.own_rows = std::llround(tuples);
            uint32_t oid = res.oid(r, 0);
            if (!row.partition) {
                std::string schema = res.text(r, 1);
                if (options_.schemas.accepts(schema)) {
                    Relation rel;
                    rel.schema = std::move(schema);
                    rel.name = res.text(r, 2);
                    switch (row.relkind) {
                        case 'v': rel.kind = RelationKind::view; break;
                        case 'm': rel.kind = RelationKind::materialized_view; break;
                        case 'f': rel.kind = RelationKind::foreign_table; break;
                        default: rel.kind = RelationKind::table; break;
                    }
                    if (!res.null(r, 8)) {
                        rel.comment = res.text(r, 8);
                        rel.has_comment = true;
                    }
                    rel.index_count = static_cast<uint32_t>(res.integer(r, 9));
                    rel.row_estimate = row.relkind == 'p' ? -1 : row.own_rows;
                    row.index = static_cast<long>(catalog.relations.size());
                    by_name_[rel.schema + '\0' + rel.name] = catalog.relations.size();
                    partitioned_.push_back(row.relkind == 'p');
                    catalog.relations.push_back(std::move(rel));
                }
            }
            rels_.emplace(oid, row);
        }
        // Each partition is drawn as its root: walk up through the
        // partitioned tables that hold it.
        for (auto &[oid, row] : rels_) {
            if (!row.partition) continue;
            uint32_t up = row.parent;
            for (int depth = 0; depth < 1000 && up != 0; ++depth) {
                auto parent = rels_.find(up);
                if (parent == rels_.end()) break;
                if (!parent->second.partition) {
                    row.index = parent->second.index;
                    break;
                }
                up = parent->second.parent;
            }
        }
        // A partitioned table holds what its leaf partitions hold.
        std::unordered_map<long, int64_t> leaf_rows;
        for (const auto &[oid, row] : rels_) {
            if (row.partition && row.index >= 0 && row.relkind != 'p' && row.own_rows >= 0) {
                leaf_rows[row.index] += row.own_rows;
            }
        }
        for (const auto &[oid, row] : rels_) {
            if (row.partition || row.index < 0 || row.relkind != 'p') continue;
            auto sum = leaf_rows.find(row.index);
            catalog.relations[static_cast<size_t>(row.index)].row_estimate =
                sum != leaf_rows.end() ? sum->second : row.own_rows;
        }
    }

    void read_columns(Catalog &catalog) {
        Result res = conn_.query(
            "SELECT a.attrelid, a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod), a.attnotnull "
            "FROM pg_catalog.pg_attribute a "
            "JOIN pg_catalog.pg_class c ON c.oid = a.attrelid "
            "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
            "WHERE a.attnum > 0 AND NOT a.attisdropped AND NOT c.relispartition "
            "AND c.relkind IN ('r', 'p', 'v', 'm', 'f') AND " +
            std::string(user_schemas) + " ORDER BY a.attrelid, a.attnum");
        for (int r = 0; r < res.rows(); ++r) {
            long index = drawn_index(res.oid(r, 0));
            if (index < 0) continue;
            Column col;
            col.name = res.text(r, 1);
            col.type = res.text(r, 2);
            col.nullable = !res.boolean(r, 3);
            catalog.relations[static_cast<size_t>(index)].columns.push_back(std::move(col));
        }
        note(static_cast<size_t>(res.rows()), "columns");
    }

    void read_keys(Catalog &catalog) {
        // One row per key column, with its name and, for a foreign key, the
        // name of the referenced column; constraints that a partition
        // inherited from its parent are left out (the parent's stands for them).
        std::string inherited = conn_.version() >= 110000 ? " AND con.conparentid = 0" : "";
        Result res = conn_.query(
            "SELECT con.oid, con.contype, con.conrelid, con.confrelid, con.confdeltype, a.attname, fa.attname "
            "FROM pg_catalog.pg_constraint con "
            "CROSS JOIN LATERAL unnest(con.conkey) WITH ORDINALITY AS k(attnum, ord) "
            "JOIN pg_catalog.pg_attribute a ON a.attrelid = con.conrelid AND a.attnum = k.attnum "
            "LEFT JOIN pg_catalog.pg_attribute fa ON con.contype = 'f' AND fa.attrelid = con.confrelid "
            "AND fa.attnum = con.confkey[k.ord] "
            "WHERE con.contype IN ('p', 'f')" + inherited + " ORDER BY con.oid, k.ord");
        uint32_t current = 0;
        ForeignKey *fk = nullptr;
        for (int r = 0; r < res.rows(); ++r) {
            uint32_t con = res.oid(r, 0);
            uint32_t relid = res.oid(r, 2);
            long from = drawn_index(relid);
            if (from < 0) continue;
            Relation &rel = catalog.relations[static_cast<size_t>(from)];
            std::string column = res.text(r, 5);
            int col = rel.find_column(column);
            if (res.letter(r, 1) == 'p') {
                // A key of one partition says nothing about its root's columns.
                if (col >= 0 && !rels_[relid].partition) {
                    rel.columns[static_cast<size_t>(col)].primary_key = true;
                    rel.columns[static_cast<size_t>(col)].nullable = false;
                }
                continue;
            }
            if (col >= 0) rel.columns[static_cast<size_t>(col)].foreign_key = true;
            if (con != current) {
                current = con;
                ++rel.fk_count;
                fk = nullptr;
                long to = drawn_index(res.oid(r, 3));
                if (to >= 0) {
                    ForeignKey key;
                    key.from = static_cast<size_t>(from);
                    key.to = static_cast<size_t>(to);
                    key.on_delete = on_delete_from_pg(res.letter(r, 4));
                    catalog.foreign_keys.push_back(std::move(key));
                    fk = &catalog.foreign_keys.back();
                }
            }
            if (fk != nullptr) {
                fk->from_columns.push_back(std::move(column));
                fk->to_columns.push_back(res.text(r, 6));
            }
        }
    }

    void read_statistics(Catalog &catalog) {
        // pg_stats shows only the columns the user may read; the others stay
        // unknown. A partitioned table's statistics are those over the whole
        // hierarchy ("inherited"); an ordinary table's are its own.
        Result res = conn_.query(
            "SELECT s.schemaname, s.tablename, s.attname, s.inherited, s.null_frac, s.n_distinct "
            "FROM pg_catalog.pg_stats s WHERE s.schemaname NOT IN ('pg_catalog', 'information_schema')");
        for (int r = 0; r < res.rows(); ++r) {
            auto found = by_name_.find(res.text(r, 0) + '\0' + res.text(r, 1));
            if (found == by_name_.end()) continue;
            Relation &rel = catalog.relations[found->second];
            bool inherited = res.boolean(r, 3);
            if (inherited != partitioned_[found->second]) continue;
            int col = rel.find_column(res.text(r, 2));
            if (col < 0) continue;
            Column &c = rel.columns[static_cast<size_t>(col)];
            if (!res.null(r, 4)) c.null_fraction = res.real(r, 4);
            if (!res.null(r, 5)) {
                double n = res.real(r, 5);
                // Positive: a count. Negative: minus the share of the rows,
                // used when the count grows with the table. Zero: unknown.
                if (n > 0) {
                    c.distinct_count = std::llround(n);
                } else if (n < 0 && rel.row_estimate >= 0) {
                    c.distinct_count = std::llround(-n * static_cast<double>(rel.row_estimate));
                }
            }
        }
    }

    void read_sizes(Catalog &catalog) {
        // pg_total_relation_size looks at the files of the table, its TOAST
        // table and its indexes; it briefly locks each relation, so a table
        // held by an exclusive lock must not stall the whole map: after a
        // short wait the page counts of the catalog stand in.
        conn_.query("SAVEPOINT sizes");
        conn_.query("SET LOCAL lock_timeout = '3s'");
        std::string relations =
            "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
            "WHERE c.relkind IN ('r', 'm') AND " + std::string(user_schemas);
        std::optional<Result> res = conn_.try_query("SELECT c.oid, pg_catalog.pg_total_relation_size(c.oid) " + relations);
        if (!res) {
            conn_.query("ROLLBACK TO SAVEPOINT sizes");
            res.emplace(conn_.query(
                "SELECT c.oid, (c.relpages::int8 + coalesce(t.relpages, 0) + coalesce((SELECT sum(ic.relpages) "
                "FROM pg_catalog.pg_index x JOIN pg_catalog.pg_class ic ON ic.oid = x.indexrelid "
                "WHERE x.indrelid = c.oid), 0)) * current_setting('block_size')::int8 "
                "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                "LEFT JOIN pg_catalog.pg_class t ON t.oid = c.reltoastrelid "
                "WHERE c.relkind IN ('r', 'm') AND " + std::string(user_schemas)));
        }
        for (auto &rel : catalog.relations) {
            if (rel.kind == RelationKind::table || rel.kind == RelationKind::materialized_view) rel.size_bytes = 0;
        }
        for (int r = 0; r < res->rows(); ++r) {
            long index = drawn_index(res->oid(r, 0));
            if (index < 0 || res->null(r, 1)) continue;
            catalog.relations[static_cast<size_t>(index)].size_bytes += res->integer(r, 1);
        }
        conn_.query("RELEASE SAVEPOINT sizes");
    }

    void count_rows(Catalog &catalog) {
        for (auto &rel : catalog.relations) {
            if (rel.kind != RelationKind::table) continue;
            if (options_.progress) options_.progress->detail("counting rows of " + rel.name);
            Result res = conn_.query("SELECT count(*) FROM " + conn_.quote_ident(rel.schema) + "." +
                                     conn_.quote_ident(rel.name));
            rel.row_estimate = res.integer(0, 0);
        }
    }

    Connection &conn_;
    const ReadOptions &options_;
    std::unordered_map<uint32_t, RelationRow> rels_;
    std::unordered_map<std::string, size_t> by_name_;
    std::vector<bool> partitioned_;  // per catalog relation: a partitioned table
};

}  // namespace

Catalog read_postgres_catalog(const std::string &conninfo, const ReadOptions &options) {
    Connection conn(conninfo);
    PgReader reader(conn, options);
    return reader.read();
}

}  // namespace nolva::cli
