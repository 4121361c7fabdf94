// Reads the catalog of a PostgreSQL database with libpq in a handful of
// queries (relations, columns, keys, statistics, sizes), each returning the
// rows of every schema at once, inside one read-only transaction so that
// they all see the same catalog snapshot. Big results are fetched through a
// cursor in batches, so that only one batch is held at a time besides the
// catalog being built. Partitions are folded into their root table: their
// rows and sizes are added to it and they are not drawn.
#include <libpq-fe.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>

#include "errors.h"
#include "pg_conninfo.h"
#include "pg_queries.h"
#include "progress.h"
#include "readers.h"
#include "sigil_text.h"

namespace nolva::cli {

namespace {

// Rows fetched per round trip when a result is streamed.
constexpr int batch_rows = 50000;
// Tables counted per savepoint by --count-rows: their locks are released when
// the savepoint is rolled back, so a database of any size needs only this
// many tables' locks at once.
constexpr size_t count_batch = 64;
// How long a count waits for a table's lock, and (unless the session has a
// limit of its own) how long one count may take.
constexpr const char *count_lock_timeout = "2s";
constexpr const char *count_statement_timeout = "15min";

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
    std::string text(int row, int col) const {
        return std::string(PQgetvalue(res_, row, col), static_cast<size_t>(PQgetlength(res_, row, col)));
    }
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

// Why a statement failed: the server's one-line message and its SQLSTATE.
struct PgError {
    std::string message;
    std::string state;
};

class Connection {
public:
    explicit Connection(const std::string &conninfo) {
        PgConninfo parsed = parse_pg_conninfo(conninfo);
        shown_ = parsed.shown;
        // Defaults first: the options of the connection string override them.
        std::vector<const char *> keys = {"fallback_application_name"};
        std::vector<const char *> values = {"nolva"};
        bool timeout_given = std::getenv("PGCONNECT_TIMEOUT") != nullptr;
        for (const auto &key : parsed.keys) timeout_given = timeout_given || key == "connect_timeout";
        if (!timeout_given) {
            keys.push_back("connect_timeout");
            values.push_back("10");
        }
        for (size_t i = 0; i < parsed.keys.size(); ++i) {
            keys.push_back(parsed.keys[i].c_str());
            values.push_back(parsed.values[i].c_str());
        }
        keys.push_back(nullptr);
        values.push_back(nullptr);
        // The string is not expanded again: what libpq parsed above is
        // exactly what it connects with.
        conn_ = PQconnectdbParams(keys.data(), values.data(), 0);
        owner_.reset(conn_);  // closed however the constructor ends
        if (conn_ == nullptr) throw Failure(shown_ + ": out of memory");
        if (PQstatus(conn_) != CONNECTION_OK) {
            // libpq's connection messages name the host, port, user and
            // database it tried, never a password.
            throw Failure(shown_ + ": " + pg_message_line(PQerrorMessage(conn_)));
        }
        PQsetNoticeProcessor(conn_, [](void *, const char *) {}, nullptr);
        if (PQserverVersion(conn_) < 100000) {
            throw Failure(shown_ + ": PostgreSQL " + std::to_string(PQserverVersion(conn_) / 10000) +
                          " is too old (10 or later is needed)");
        }
        query(pg_sql::session);
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    int version() const { return PQserverVersion(conn_); }
    const std::string &shown() const { return shown_; }

    // Runs `sql`; a failure throws with the server's message.
    Result query(const std::string &sql) {
        PgError error;
        std::optional<Result> result = try_query(sql, error);
        if (!result) throw Failure(shown_ + ": " + error.message);
        return std::move(*result);
    }

    // Runs `sql`; nullopt on failure, with the reason in `error`.
    std::optional<Result> try_query(const std::string &sql, PgError &error) {
        PGresult *res = PQexec(conn_, sql.c_str());
        if (accepted(res)) return std::optional<Result>(std::in_place, res);
        error = error_of(res);
        PQclear(res);
        return std::nullopt;
    }

    // Runs `sql` through a cursor and hands each row to `row(result, index)`,
    // one batch of rows at a time.
    template <class Row>
    void stream(const std::string &sql, Row &&row) {
        query("DECLARE nolva_rows NO SCROLL CURSOR FOR " + sql);
        const std::string fetch = "FETCH FORWARD " + std::to_string(batch_rows) + " FROM nolva_rows";
        while (true) {
            Result batch = query(fetch);
            for (int r = 0; r < batch.rows(); ++r) row(batch, r);
            if (batch.rows() < batch_rows) break;
        }
        query("CLOSE nolva_rows");
    }

    // Sends several statements in one round trip and hands each result to
    // `each(index, result)` in turn; stops at the first failure and returns
    // it with the index of the failed statement.
    template <class Each>
    std::optional<std::pair<size_t, PgError>> run_all(const std::string &sql, Each &&each) {
        if (PQsendQuery(conn_, sql.c_str()) == 0) throw Failure(shown_ + ": " + pg_message_line(PQerrorMessage(conn_)));
        std::optional<std::pair<size_t, PgError>> failed;
        size_t index = 0;
        while (PGresult *res = PQgetResult(conn_)) {
            if (failed) {
                PQclear(res);
                continue;
            }
            if (accepted(res)) {
                Result result(res);
                each(index++, result);
            } else {
                failed.emplace(index, error_of(res));
                PQclear(res);
            }
        }
        return failed;
    }

    std::string quote_ident(const std::string &name) {
        char *quoted = PQescapeIdentifier(conn_, name.c_str(), name.size());
        if (quoted == nullptr) throw Failure(shown_ + ": " + pg_message_line(PQerrorMessage(conn_)));
        std::string out = quoted;
        PQfreemem(quoted);
        return out;
    }

private:
    static bool accepted(const PGresult *res) {
        ExecStatusType status = PQresultStatus(res);
        return status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK;
    }

    // The server's primary message alone: it never quotes the connection
    // string, which the server does not have.
    PgError error_of(const PGresult *res) const {
        const char *primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        const char *state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
        return {pg_message_line(primary ? primary : PQerrorMessage(conn_)), state ? state : ""};
    }

    std::string shown_;
    struct Closer {
        void operator()(PGconn *conn) const { PQfinish(conn); }
    };
    std::unique_ptr<PGconn, Closer> owner_;
    PGconn *conn_ = nullptr;
};

// SQLSTATEs of a table that cannot be counted now or by this role.
bool is_lock_or_permission(const std::string &state) {
    return state == "55P03" /* lock_not_available */ || state == "42501" /* insufficient_privilege */ ||
           state == "57014" /* query_canceled: statement timeout */;
}

// `text` with its control characters made visible, for a line on a terminal.
std::string visible(const std::string &text) {
    std::string out;
    append_visible(out, text);
    return out;
}

// Appends the numbers of a smallint array as PostgreSQL prints it ("{1,3}").
void parse_attnums(const char *text, std::vector<int> &out) {
    const char *p = text;
    while (*p != '\0') {
        if (*p == '-' || (*p >= '0' && *p <= '9')) {
            char *end = nullptr;
            out.push_back(static_cast<int>(std::strtol(p, &end, 10)));
            p = end;
        } else {
            ++p;
        }
    }
}

struct RelationRow {
    uint32_t oid = 0;
    long index = -1;      // into Catalog::relations; for a partition, its root's
    uint32_t parent = 0;  // the partitioned table a partition belongs to
    char relkind = 'r';
    bool partition = false;
    int64_t own_rows = -1;
    int64_t own_pages = 0;  // of the relation, its TOAST table and its indexes
};

// A primary or foreign key as the keys query returns it; its columns'
// attnums are kept in one shared pool: `count` of the key's own table from
// `first`, then (for a foreign key) `count` of the referenced table.
struct KeyRow {
    uint32_t oid = 0;
    char type = 'p';
    char on_delete = 'a';
    const RelationRow *from = nullptr;  // the key's table
    const RelationRow *to = nullptr;    // the referenced table, when known
    uint32_t first = 0, count = 0;
};

class PgReader {
public:
    PgReader(Connection &conn, const ReadOptions &options) : conn_(conn), options_(options) {}

    Catalog read() {
        Catalog catalog;
        conn_.query(pg_sql::begin);
        {
            Result db = conn_.query(pg_sql::database);
            catalog.database = db.text(0, 0);
            block_size_ = db.integer(0, 1);
        }
        read_schemas(catalog);
        step("reading relations");
        read_relations(catalog);
        note(catalog.relations.size(), "relations");
        step("reading columns");
        read_columns(catalog);
        step("reading keys");
        read_keys(catalog);
        note(catalog.foreign_keys.size(), "foreign keys");
        if (options_.count_rows) {
            step("counting rows");
            count_rows(catalog);
        }
        step("reading statistics");
        read_statistics(catalog);
        conn_.query("COMMIT");
        return catalog;
    }

private:
    void step(const char *name) { progress_step(options_.progress, name); }
    void note(size_t count, const char *what) { progress_count(options_.progress, count, what); }

    void warn(const std::string &text) {
        if (options_.progress) {
            options_.progress->warn(text);
        } else {
            std::fprintf(stderr, "nolva: warning: %s\n", text.c_str());
        }
    }

    // The relation `oid` of the query results, or nullptr. Rows of one
    // relation come together, so the last answer is kept.
    const RelationRow *row_of(uint32_t oid) {
        if (oid == last_oid_ && last_row_ != nullptr) return last_row_;
        auto it = where_.find(oid);
        last_oid_ = oid;
        last_row_ = it == where_.end() ? nullptr : &rows_[it->second];
        return last_row_;
    }

    // The catalog entry a relation of the result is drawn as (its root for a
    // partition), or -1 when it is not drawn.
    long drawn_index(uint32_t oid) {
        const RelationRow *row = row_of(oid);
        return row == nullptr ? -1 : row->index;
    }

    // Every user schema, so that a filter matching none can list them.
    void read_schemas(Catalog &catalog) {
        Result res = conn_.query(pg_sql::schemas);
        for (int r = 0; r < res.rows(); ++r) catalog.schemas.push_back(res.text(r, 0));
    }

    void read_relations(Catalog &catalog) {
        bool minus_one_is_unknown = conn_.version() >= 140000;
        struct Shown {
            size_t row;
            Relation rel;
        };
        std::vector<Shown> shown;
        conn_.stream(pg_sql::relations, [&](const Result &res, int r) {
            RelationRow row;
            row.oid = res.oid(r, 0);
            row.relkind = res.letter(r, 3);
            row.partition = res.boolean(r, 4);
            row.parent = res.null(r, 7) ? 0 : res.oid(r, 7);
            double tuples = res.real(r, 5);
            // Before version 14 a table never analysed showed 0 tuples in 0
            // pages; since then -1.
            bool known = minus_one_is_unknown ? tuples >= 0 : !(tuples == 0 && res.integer(r, 6) == 0);
            if (known && tuples >= 0 && row.relkind != 'v') row.own_rows = std::llround(tuples);
            if (row.relkind == 'r' || row.relkind == 'm') {
                row.own_pages = res.integer(r, 6);
                if (!res.null(r, 10)) row.own_pages += res.integer(r, 10);
                if (!res.null(r, 11)) row.own_pages += res.integer(r, 11);
            }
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
                    rel.index_count = res.null(r, 9) ? 0 : static_cast<uint32_t>(res.integer(r, 9));
                    shown.push_back({rows_.size(), std::move(rel)});
                }
            }
            rows_.push_back(row);
        });
        // By schema, then name, byte by byte (as PostgreSQL orders names).
        std::sort(shown.begin(), shown.end(), [](const Shown &a, const Shown &b) {
            int by_schema = a.rel.schema.compare(b.rel.schema);
            return by_schema != 0 ? by_schema < 0 : a.rel.name < b.rel.name;
        });
        catalog.relations.reserve(shown.size());
        for (Shown &s : shown) {
            rows_[s.row].index = static_cast<long>(catalog.relations.size());
            by_name_[s.rel.schema + '\0' + s.rel.name] = catalog.relations.size();
            partitioned_.push_back(rows_[s.row].relkind == 'p');
            catalog.relations.push_back(std::move(s.rel));
        }
        where_.reserve(rows_.size());
        for (size_t i = 0; i < rows_.size(); ++i) where_.emplace(rows_[i].oid, static_cast<uint32_t>(i));
        // Each partition is drawn as its root: walk up through the
        // partitioned tables that hold it.
        for (RelationRow &row : rows_) {
            if (!row.partition) continue;
            uint32_t up = row.parent;
            for (int depth = 0; depth < 1000 && up != 0; ++depth) {
                auto parent = where_.find(up);
                if (parent == where_.end()) break;
                const RelationRow &above = rows_[parent->second];
                if (!above.partition) {
                    row.index = above.index;
                    break;
                }
                up = above.parent;
            }
        }
        // A drawn table holds what its partitions hold: rows of the leaves,
        // pages of every one.
        std::vector<int64_t> leaf_rows(catalog.relations.size(), -1), pages(catalog.relations.size(), 0);
        for (const RelationRow &row : rows_) {
            if (row.index < 0) continue;
            auto i = static_cast<size_t>(row.index);
            pages[i] += row.own_pages;
            if (row.partition && row.relkind != 'p' && row.own_rows >= 0) leaf_rows[i] = std::max<int64_t>(leaf_rows[i], 0) + row.own_rows;
        }
        for (const RelationRow &row : rows_) {
            if (row.partition || row.index < 0) continue;
            auto i = static_cast<size_t>(row.index);
            Relation &rel = catalog.relations[i];
            rel.row_estimate = row.relkind != 'p' ? row.own_rows : leaf_rows[i] >= 0 ? leaf_rows[i] : row.own_rows;
            if (options_.sizes && (rel.kind == RelationKind::table || rel.kind == RelationKind::materialized_view)) {
                rel.size_bytes = pages[i] * block_size_;
            }
        }
    }

    void read_columns(Catalog &catalog) {
        attnums_.assign(catalog.relations.size(), {});
        std::vector<bool> unordered(catalog.relations.size(), false);
        // Each column's (type oid, modifier) until the names are known.
        std::vector<std::vector<uint64_t>> types(catalog.relations.size());
        std::unordered_map<uint64_t, std::string> type_names;
        size_t count = 0;
        conn_.stream(pg_sql::columns, [&](const Result &res, int r) {
            long index = drawn_index(res.oid(r, 0));
            if (index < 0) return;
            auto i = static_cast<size_t>(index);
            int attnum = static_cast<int>(res.integer(r, 1));
            if (!attnums_[i].empty() && attnums_[i].back() > attnum) unordered[i] = true;
            attnums_[i].push_back(attnum);
            uint64_t type = (static_cast<uint64_t>(res.oid(r, 3)) << 32) | static_cast<uint32_t>(res.integer(r, 4));
            types[i].push_back(type);
            type_names.emplace(type, std::string());
            Column col;
            col.name = res.text(r, 2);
            col.nullable = !res.boolean(r, 5);
            catalog.relations[i].columns.push_back(std::move(col));
            ++count;
        });
        if (!type_names.empty()) {
            std::string oids, modifiers;
            for (const auto &[type, name] : type_names) {
                oids += (oids.empty() ? "" : ",") + std::to_string(type >> 32);
                modifiers += (modifiers.empty() ? "" : ",") + std::to_string(static_cast<int32_t>(type & 0xffffffffu));
            }
            conn_.stream(pg_sql::type_names("{" + oids + "}", "{" + modifiers + "}"), [&](const Result &res, int r) {
                uint64_t type = (static_cast<uint64_t>(res.oid(r, 0)) << 32) | static_cast<uint32_t>(res.integer(r, 1));
                type_names[type] = res.text(r, 2);
            });
        }
        for (size_t i = 0; i < types.size(); ++i) {
            auto &columns = catalog.relations[i].columns;
            for (size_t k = 0; k < columns.size(); ++k) columns[k].type = type_names[types[i][k]];
        }
        types.clear();
        // Columns in their declared order.
        for (size_t i = 0; i < unordered.size(); ++i) {
            if (!unordered[i]) continue;
            std::vector<size_t> order(attnums_[i].size());
            for (size_t k = 0; k < order.size(); ++k) order[k] = k;
            std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return attnums_[i][a] < attnums_[i][b]; });
            std::vector<Column> columns;
            std::vector<int> attnums;
            for (size_t k : order) {
                columns.push_back(std::move(catalog.relations[i].columns[k]));
                attnums.push_back(attnums_[i][k]);
            }
            catalog.relations[i].columns = std::move(columns);
            attnums_[i] = std::move(attnums);
        }
        note(count, "columns");
    }

    // The position of column `attnum` of relation `row` among the columns of
    // the relation it is drawn as, or -1.
    int column_index(const RelationRow *row, int attnum, const Catalog &catalog) const {
        if (row == nullptr || row->index < 0) return -1;
        auto drawn = static_cast<size_t>(row->index);
        if (row->partition) {
            // A partition's columns are found by name in its root's.
            auto found = partition_columns_.find((static_cast<uint64_t>(row->oid) << 16) | static_cast<uint16_t>(attnum));
            return found == partition_columns_.end() ? -1 : catalog.relations[drawn].find_column(found->second);
        }
        const auto &attnums = attnums_[drawn];
        auto at = std::lower_bound(attnums.begin(), attnums.end(), attnum);
        return at == attnums.end() || *at != attnum ? -1 : static_cast<int>(at - attnums.begin());
    }

    // The name of column `attnum` of relation `row`, or "" when not known
    // (a table that is not drawn).
    std::string column_name(const RelationRow *row, int attnum, const Catalog &catalog) const {
        int col = column_index(row, attnum, catalog);
        return col < 0 ? std::string()
                       : catalog.relations[static_cast<size_t>(row->index)].columns[static_cast<size_t>(col)].name;
    }

    void read_keys(Catalog &catalog) {
        std::vector<KeyRow> keys;
        std::vector<int> pool;
        std::string partitions;  // partitions whose column names the keys need
        conn_.stream(pg_sql::keys(conn_.version()), [&](const Result &res, int r) {
            KeyRow key;
            key.oid = res.oid(r, 0);
            key.type = res.letter(r, 1);
            key.from = row_of(res.oid(r, 2));
            // A key of one partition says nothing about its root's columns.
            if (key.from == nullptr || key.from->index < 0 || (key.type == 'p' && key.from->partition)) return;
            key.on_delete = res.letter(r, 4);
            key.first = static_cast<uint32_t>(pool.size());
            parse_attnums(res.raw(r, 5), pool);
            key.count = static_cast<uint32_t>(pool.size()) - key.first;
            if (key.type == 'f') {
                key.to = row_of(res.oid(r, 3));
                parse_attnums(res.null(r, 6) ? "" : res.raw(r, 6), pool);
                pool.resize(key.first + 2 * key.count, 0);  // the same count on both sides
                if (key.to != nullptr && key.to->partition) {
                    partitions += (partitions.empty() ? "" : ",") + std::to_string(key.to->oid);
                }
            }
            if (key.from->partition) partitions += (partitions.empty() ? "" : ",") + std::to_string(key.from->oid);
            keys.push_back(key);
        });
        if (!partitions.empty()) {
            conn_.stream(pg_sql::column_names("{" + partitions + "}"), [&](const Result &res, int r) {
                uint64_t at = (static_cast<uint64_t>(res.oid(r, 0)) << 16) | static_cast<uint16_t>(res.integer(r, 1));
                partition_columns_[at] = res.text(r, 2);
            });
        }
        // The same order on every run: that of the constraints' creation.
        auto by_oid = [](const KeyRow &a, const KeyRow &b) { return a.oid < b.oid; };
        if (!std::is_sorted(keys.begin(), keys.end(), by_oid)) std::sort(keys.begin(), keys.end(), by_oid);
        for (const KeyRow &key : keys) {
            auto from = static_cast<size_t>(key.from->index);
            Relation &rel = catalog.relations[from];
            const int *attnums = pool.data() + key.first;
            for (uint32_t k = 0; k < key.count; ++k) {
                int col = column_index(key.from, attnums[k], catalog);
                if (col < 0) continue;
                Column &column = rel.columns[static_cast<size_t>(col)];
                if (key.type == 'p') {
                    column.primary_key = true;
                    column.nullable = false;
                } else {
                    column.foreign_key = true;
                }
            }
            if (key.type == 'p') continue;
            ++rel.fk_count;
            if (key.to == nullptr || key.to->index < 0) continue;
            ForeignKey fk;
            fk.from = from;
            fk.to = static_cast<size_t>(key.to->index);
            fk.on_delete = on_delete_from_pg(key.on_delete);
            for (uint32_t k = 0; k < key.count; ++k) {
                fk.from_columns.push_back(column_name(key.from, attnums[k], catalog));
                fk.to_columns.push_back(column_name(key.to, attnums[key.count + k], catalog));
            }
            catalog.foreign_keys.push_back(std::move(fk));
        }
    }

    void read_statistics(Catalog &catalog) {
        // pg_stats shows only the columns the user may read; the others stay
        // unknown. A partitioned table's statistics are those over the whole
        // hierarchy ("inherited"); an ordinary table's are its own.
        std::string key;
        conn_.stream(pg_sql::statistics, [&](const Result &res, int r) {
            key.assign(res.raw(r, 0));
            key += '\0';
            key += res.raw(r, 1);
            auto found = by_name_.find(key);
            if (found == by_name_.end()) return;
            Relation &rel = catalog.relations[found->second];
            bool inherited = res.boolean(r, 3);
            if (inherited != partitioned_[found->second]) return;
            int col = rel.find_column(res.text(r, 2));
            if (col < 0) return;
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
        });
    }

    // Exact counts, a batch of tables per savepoint. Rolling the savepoint
    // back after reading the counts releases the batch's locks, so 20,000
    // tables need no more lock slots than one batch. A table that cannot be
    // counted (locked by another session, not readable by the role, too
    // slow) keeps its estimate and gets one warning.
    void count_rows(Catalog &catalog) {
        std::vector<size_t> tables;
        for (size_t i = 0; i < catalog.relations.size(); ++i) {
            if (catalog.relations[i].kind == RelationKind::table) tables.push_back(i);
        }
        Result limit = conn_.query("SELECT pg_catalog.current_setting('statement_timeout')");
        std::string limits = std::string("SET LOCAL lock_timeout = '") + count_lock_timeout + "'; ";
        if (limit.text(0, 0) == "0") limits += std::string("SET LOCAL statement_timeout = '") + count_statement_timeout + "'; ";
        const size_t set_statements = limit.text(0, 0) == "0" ? 2 : 1;
        size_t next = 0;
        while (next < tables.size()) {
            size_t end = std::min(tables.size(), next + count_batch);
            std::vector<std::string> names;
            std::string sql = "SAVEPOINT nolva_count; " + limits;
            for (size_t t = next; t < end; ++t) {
                const Relation &rel = catalog.relations[tables[t]];
                names.push_back(conn_.quote_ident(rel.schema) + "." + conn_.quote_ident(rel.name));
                sql += "SELECT pg_catalog.count(*) FROM " + names.back() + "; ";
            }
            sql += "ROLLBACK TO SAVEPOINT nolva_count";
            if (options_.progress) options_.progress->detail("counting rows of " + visible(names.front()));
            const size_t first_count = 1 + set_statements;
            auto failed = conn_.run_all(sql, [&](size_t index, const Result &res) {
                if (index < first_count || index >= first_count + names.size()) return;
                catalog.relations[tables[next + index - first_count]].row_estimate = res.integer(0, 0);
            });
            if (!failed) {
                next = end;
                continue;
            }
            auto [index, error] = *failed;
            if (index < first_count || index >= first_count + names.size()) {
                throw Failure(conn_.shown() + ": " + error.message);
            }
            conn_.query("ROLLBACK TO SAVEPOINT nolva_count");
            size_t t = index - first_count;
            std::string why = error.message;
            if (error.state == "55P03") {
                why = std::string("another session holds a lock on it (waited ") + count_lock_timeout + ")";
            }
            if (!is_lock_or_permission(error.state)) throw Failure(conn_.shown() + ": " + error.message);
            warn("cannot count the rows of " + visible(names[t]) + ", keeping the estimate: " + visible(why));
            next += t + 1;
        }
    }

    Connection &conn_;
    const ReadOptions &options_;
    int64_t block_size_ = 8192;
    std::vector<RelationRow> rows_;                   // every relation of the relations query
    std::unordered_map<uint32_t, uint32_t> where_;    // oid -> index into rows_
    uint32_t last_oid_ = 0;
    const RelationRow *last_row_ = nullptr;
    std::unordered_map<std::string, size_t> by_name_;
    std::vector<bool> partitioned_;          // per catalog relation: a partitioned table
    std::vector<std::vector<int>> attnums_;  // per catalog relation: its columns' attnums, ascending
    std::unordered_map<uint64_t, std::string> partition_columns_;  // (partition oid, attnum) -> name
};

}  // namespace

Catalog read_postgres_catalog(const std::string &conninfo, const ReadOptions &options) {
    Connection conn(conninfo);
    PgReader reader(conn, options);
    return reader.read();
}

}  // namespace nolva::cli
