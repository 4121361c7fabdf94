// Reads the catalog of MySQL or MariaDB databases with MariaDB Connector/C:
// each database is one schema of the map. A handful of information_schema
// queries, each returning the rows of every chosen database at once, run in
// one read-only transaction with a consistent snapshot. A partitioned table
// is one row of information_schema.TABLES already, so it is one table here.
// Names reach the server only as escaped string literals.
#include <fnmatch.h>
#include <mysql.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>

#include "errors.h"
#include "mysql_queries.h"
#include "progress.h"
#include "readers.h"
#include "terminal_text.h"

namespace nolva::cli {

namespace {

// A server that does not answer fails within this many seconds.
constexpr unsigned connect_timeout_seconds = 10;
// A catalog query over 10,000 tables takes the server about a second; one
// that has not answered after a minute is taken for a server that hangs.
constexpr unsigned read_timeout_seconds = 60;

// The databases the server keeps for itself: left out unless named exactly.
bool is_system_database(const std::string &name) {
    return name == "mysql" || name == "information_schema" || name == "performance_schema" || name == "sys";
}

bool has_wildcard(const std::string &pattern) { return pattern.find_first_of("*?[") != std::string::npos; }

class Rows {
public:
    explicit Rows(MYSQL_RES *res) : res_(res) {}
    ~Rows() { mysql_free_result(res_); }
    Rows(const Rows &) = delete;
    Rows &operator=(const Rows &) = delete;

    // Moves to the next row; false after the last.
    bool next() {
        row_ = mysql_fetch_row(res_);
        if (row_ == nullptr) return false;
        lengths_ = mysql_fetch_lengths(res_);
        return true;
    }
    bool null(unsigned col) const { return row_[col] == nullptr; }
    std::string text(unsigned col) const {
        return row_[col] == nullptr ? std::string{} : std::string(row_[col], lengths_[col]);
    }
    int64_t integer(unsigned col) const { return row_[col] == nullptr ? -1 : std::strtoll(row_[col], nullptr, 10); }
    double real(unsigned col) const { return row_[col] == nullptr ? -1 : std::strtod(row_[col], nullptr); }

private:
    MYSQL_RES *res_;
    MYSQL_ROW row_ = nullptr;
    unsigned long *lengths_ = nullptr;
};

// The server's message on one line, control characters escaped.
std::string one_line(const char *message) {
    std::string text = message ? message : "";
    size_t newline = text.find('\n');
    if (newline != std::string::npos) text.erase(newline);
    return text.empty() ? "unknown error" : visible(text);
}

class Connection {
public:
    explicit Connection(const MysqlSource &source) : shown_(source.shown()) {
        db_ = mysql_init(nullptr);
        owner_.reset(db_);
        if (db_ == nullptr) throw Failure(shown_ + ": out of memory");
        unsigned connect_timeout = connect_timeout_seconds, read_timeout = read_timeout_seconds;
        mysql_optionsv(db_, MYSQL_OPT_CONNECT_TIMEOUT, &connect_timeout);
        mysql_optionsv(db_, MYSQL_OPT_READ_TIMEOUT, &read_timeout);
        mysql_optionsv(db_, MYSQL_OPT_WRITE_TIMEOUT, &read_timeout);
        // The [client] groups of the option files, as the mysql client reads
        // them; the URI's parts override what they say.
        mysql_optionsv(db_, MYSQL_READ_DEFAULT_GROUP, "client");
        mysql_optionsv(db_, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        if (!source.socket.empty()) {
            unsigned protocol = MYSQL_PROTOCOL_SOCKET;
            mysql_optionsv(db_, MYSQL_OPT_PROTOCOL, &protocol);
        }
        auto part = [](const std::optional<std::string> &value) { return value ? value->c_str() : nullptr; };
        auto given = [](const std::string &value) { return value.empty() ? nullptr : value.c_str(); };
        if (mysql_real_connect(db_, given(source.host), part(source.user), part(source.password),
                               given(source.database), source.port, given(source.socket), 0) == nullptr) {
            throw Failure(shown_ + ": " + one_line(mysql_error(db_)));
        }
        // An option file may name another character set; names are read as UTF-8.
        if (mysql_set_character_set(db_, "utf8mb4") != 0) fail();
        const char *info = mysql_get_server_info(db_);
        mariadb_ = info != nullptr && std::strstr(info, "MariaDB") != nullptr;
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool mariadb() const { return mariadb_; }

    [[noreturn]] void fail() const { throw Failure(shown_ + ": " + one_line(mysql_error(db_))); }

    // Runs a statement that returns no rows; false (with the message kept) on failure.
    bool try_exec(const std::string &sql) {
        if (mysql_real_query(db_, sql.data(), sql.size()) != 0) return false;
        if (MYSQL_RES *res = mysql_store_result(db_)) mysql_free_result(res);
        return true;
    }
    void exec(const std::string &sql) {
        if (!try_exec(sql)) fail();
    }

    // Runs a query; nullptr when it failed.
    std::unique_ptr<Rows> try_query(const std::string &sql) {
        if (mysql_real_query(db_, sql.data(), sql.size()) != 0) return nullptr;
        MYSQL_RES *res = mysql_use_result(db_);
        if (res == nullptr) return nullptr;
        return std::make_unique<Rows>(res);
    }
    std::unique_ptr<Rows> query(const std::string &sql) {
        auto rows = try_query(sql);
        if (!rows) fail();
        return rows;
    }
    // After the last row of a query: a failure while streaming its rows.
    void check_done() {
        if (mysql_errno(db_) != 0) fail();
    }

    std::string literal(const std::string &text) {
        std::string out(text.size() * 2 + 1, '\0');
        unsigned long n = mysql_real_escape_string(db_, out.data(), text.data(), text.size());
        out.resize(n);
        return "'" + out + "'";
    }

private:
    std::string shown_;
    struct Closer {
        void operator()(MYSQL *db) const { mysql_close(db); }
    };
    std::unique_ptr<MYSQL, Closer> owner_;
    MYSQL *db_ = nullptr;
    bool mariadb_ = false;
};

std::string quote_ident(const std::string &name) {
    std::string out = "`";
    for (char c : name) {
        if (c == '`') out += '`';
        out += c;
    }
    return out + "`";
}

class MysqlReader {
public:
    MysqlReader(Connection &conn, const MysqlSource &source, const ReadOptions &options)
        : conn_(conn), source_(source), options_(options) {}

    Catalog read() {
        Catalog catalog;
        // Only reads, and all of them from one snapshot where the engine
        // keeps one (InnoDB); servers before READ ONLY transactions get the
        // snapshot alone.
        conn_.try_exec("SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ");
        if (!conn_.try_exec("START TRANSACTION WITH CONSISTENT SNAPSHOT, READ ONLY")) {
            conn_.exec("START TRANSACTION WITH CONSISTENT SNAPSHOT");
        }
        choose_databases(catalog);
        catalog.database = !source_.database.empty() ? source_.database
                           : databases_.size() == 1  ? databases_.front()
                           : !source_.host.empty()   ? source_.host
                                                     : "localhost";
        if (!databases_.empty()) {
            for (const auto &name : databases_) in_list_ += (in_list_.empty() ? "" : ",") + conn_.literal(name);
            in_list_ = "(" + in_list_ + ")";
            step("reading relations");
            read_tables(catalog);
            note(catalog.relations.size(), "relations");
            step("reading columns");
            read_columns(catalog);
            step("reading indexes");
            read_indexes(catalog);
            step("reading keys");
            read_foreign_keys(catalog);
            note(catalog.foreign_keys.size(), "foreign keys");
            step("reading statistics");
            read_statistics(catalog);
            if (options_.count_rows) {
                step("counting rows");
                count_rows(catalog);
            }
        }
        conn_.exec("COMMIT");
        return catalog;
    }

private:
    void step(const char *name) { progress_step(options_.progress, name); }
    void note(size_t count, const char *what) { progress_count(options_.progress, count, what); }

    // The databases drawn: those the --schema patterns match (system ones
    // only when named exactly), else every user database with --all-schemas,
    // else the URI's; less those --exclude-schema matches.
    void choose_databases(Catalog &catalog) {
        auto rows = conn_.query(mysql_queries::databases());
        const auto &include = options_.schemas.include;
        while (rows->next()) {
            std::string name = rows->text(0);
            bool wanted = false;
            if (!include.empty()) {
                for (const auto &pattern : include) {
                    if (has_wildcard(pattern) ? !is_system_database(name) &&
                                                    ::fnmatch(pattern.c_str(), name.c_str(), 0) == 0
                                              : pattern == name) {
                        wanted = true;
                    }
                }
            } else if (options_.all_schemas) {
                wanted = !is_system_database(name);
            } else {
                wanted = name == source_.database;
            }
            bool excluded = false;
            for (const auto &pattern : options_.schemas.exclude) {
                if (::fnmatch(pattern.c_str(), name.c_str(), 0) == 0) excluded = true;
            }
            // What the server has, for the message of a filter that matches
            // nothing: its own databases only when asked for.
            if (!is_system_database(name) || wanted) catalog.schemas.push_back(name);
            if (wanted && !excluded) databases_.push_back(std::move(name));
        }
        conn_.check_done();
    }

    std::string key(const std::string &schema, const std::string &name) const { return schema + '\0' + name; }

    long index_of(const std::string &schema, const std::string &name) const {
        auto it = by_name_.find(key(schema, name));
        return it == by_name_.end() ? -1 : static_cast<long>(it->second);
    }

    void read_tables(Catalog &catalog) {
        auto rows = conn_.query(mysql_queries::tables(in_list_));
        while (rows->next()) {
            std::string type = rows->text(2);
            Relation rel;
            if (type == "VIEW") {
                rel.kind = RelationKind::view;
            } else if (type == "BASE TABLE" || type == "SYSTEM VERSIONED") {
                rel.kind = RelationKind::table;
                rel.row_estimate = rows->integer(3);
                if (options_.sizes && !rows->null(4)) rel.size_bytes = rows->integer(4) + std::max<int64_t>(0, rows->integer(5));
                // A view's comment column holds the word VIEW, not a comment.
                rel.comment = rows->text(6);
                rel.has_comment = !rel.comment.empty();
            } else {
                continue;  // sequences, temporary tables
            }
            rel.schema = rows->text(0);
            rel.name = rows->text(1);
            by_name_.emplace(key(rel.schema, rel.name), catalog.relations.size());
            catalog.relations.push_back(std::move(rel));
        }
        conn_.check_done();
    }

    void read_columns(Catalog &catalog) {
        struct Found {
            size_t relation;
            int64_t position;
            Column column;
        };
        std::vector<Found> found;
        {
            auto rows = conn_.query(mysql_queries::columns(in_list_));
            long current = -1;
            std::string schema, table;
            while (rows->next()) {
                if (rows->text(0) != schema || rows->text(1) != table) {
                    schema = rows->text(0);
                    table = rows->text(1);
                    current = index_of(schema, table);
                }
                if (current < 0) continue;
                Column col;
                col.name = rows->text(2);
                col.type = rows->text(3);
                col.nullable = rows->text(4) == "YES";
                found.push_back({static_cast<size_t>(current), rows->integer(5), std::move(col)});
            }
            conn_.check_done();
        }
        std::stable_sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
            return a.relation != b.relation ? a.relation < b.relation : a.position < b.position;
        });
        for (auto &f : found) catalog.relations[f.relation].columns.push_back(std::move(f.column));
        note(found.size(), "columns");
    }

    // Index counts, primary key columns, and the distinct counts that the
    // indexes' cardinality estimates give for their first columns.
    void read_indexes(Catalog &catalog) {
        auto rows = conn_.query(mysql_queries::indexes(in_list_));
        while (rows->next()) {
            long index = index_of(rows->text(0), rows->text(1));
            if (index < 0) continue;
            Relation &rel = catalog.relations[static_cast<size_t>(index)];
            bool first = rows->integer(3) == 1;
            if (first) ++rel.index_count;
            int col = rel.find_column(rows->text(4));
            if (col < 0) continue;  // an index on an expression
            Column &c = rel.columns[static_cast<size_t>(col)];
            if (rows->text(2) == "PRIMARY") {
                c.primary_key = true;
                c.nullable = false;
            }
            if (first && !rows->null(5)) c.distinct_count = std::max(c.distinct_count, rows->integer(5));
        }
        conn_.check_done();
    }

    void read_foreign_keys(Catalog &catalog) {
        // The ON DELETE rule of each key, then its columns in order; joined
        // here rather than on the server, where information_schema joins are slow.
        std::unordered_map<std::string, std::string> rules;
        {
            auto rows = conn_.query(mysql_queries::delete_rules(in_list_));
            while (rows->next()) {
                rules.emplace(key(rows->text(0), rows->text(1)) + '\0' + rows->text(2), rows->text(3));
            }
            conn_.check_done();
        }
        // Each key's columns, gathered by key and put in order here.
        struct Key {
            long from = -1;
            std::string to_schema, to_table;
            std::vector<std::tuple<int64_t, std::string, std::string>> columns;  // position, from, to
        };
        std::map<std::string, Key> keys;
        {
            auto rows = conn_.query(mysql_queries::key_columns(in_list_));
            while (rows->next()) {
                Key &k = keys[key(rows->text(0), rows->text(1)) + '\0' + rows->text(2)];
                if (k.columns.empty()) {
                    k.from = index_of(rows->text(0), rows->text(1));
                    k.to_schema = rows->text(4);
                    k.to_table = rows->text(5);
                }
                k.columns.emplace_back(rows->integer(7), rows->text(3), rows->text(6));
            }
            conn_.check_done();
        }
        for (auto &[constraint, k] : keys) {
            if (k.from < 0) continue;
            Relation &rel = catalog.relations[static_cast<size_t>(k.from)];
            ++rel.fk_count;
            std::sort(k.columns.begin(), k.columns.end());
            for (const auto &[position, column, referenced] : k.columns) {
                int col = rel.find_column(column);
                if (col >= 0) rel.columns[static_cast<size_t>(col)].foreign_key = true;
            }
            long to = index_of(k.to_schema, k.to_table);
            if (to < 0) continue;  // a database the map leaves out
            ForeignKey edge;
            edge.from = static_cast<size_t>(k.from);
            edge.to = static_cast<size_t>(to);
            auto rule = rules.find(constraint);
            if (rule != rules.end()) edge.on_delete = rule->second;
            for (auto &[position, column, referenced] : k.columns) {
                edge.from_columns.push_back(std::move(column));
                edge.to_columns.push_back(std::move(referenced));
            }
            catalog.foreign_keys.push_back(std::move(edge));
        }
    }

    // Column statistics where the server keeps them and the user may read
    // them: MariaDB's engine-independent statistics (mysql.column_stats,
    // filled by ANALYZE TABLE ... PERSISTENT FOR ...) or MySQL's histograms
    // (information_schema.COLUMN_STATISTICS, filled by ANALYZE TABLE ...
    // UPDATE HISTOGRAM). Without them the columns keep what the indexes said.
    void read_statistics(Catalog &catalog) {
        std::unique_ptr<Rows> rows = conn_.try_query(conn_.mariadb() ? mysql_queries::mariadb_column_stats(in_list_)
                                                                     : mysql_queries::mysql_column_stats(in_list_));
        if (!rows) return;  // not there, or not readable by this user
        while (rows->next()) {
            long index = index_of(rows->text(0), rows->text(1));
            if (index < 0) continue;
            Relation &rel = catalog.relations[static_cast<size_t>(index)];
            int col = rel.find_column(rows->text(2));
            if (col < 0) continue;
            Column &c = rel.columns[static_cast<size_t>(col)];
            if (!rows->null(3)) c.null_fraction = rows->real(3);
            if (!rows->null(4)) c.distinct_count = rows->integer(4);
        }
        conn_.check_done();
    }

    void count_rows(Catalog &catalog) {
        for (auto &rel : catalog.relations) {
            if (rel.kind != RelationKind::table) continue;
            if (options_.progress) options_.progress->detail("counting rows of " + visible(rel.name));
            auto rows = conn_.query("SELECT COUNT(*) FROM " + quote_ident(rel.schema) + "." + quote_ident(rel.name));
            if (rows->next()) rel.row_estimate = rows->integer(0);
            while (rows->next()) {
            }
            conn_.check_done();
        }
    }

    Connection &conn_;
    const MysqlSource &source_;
    const ReadOptions &options_;
    std::vector<std::string> databases_;
    std::string in_list_;
    std::unordered_map<std::string, size_t> by_name_;
};

}  // namespace

Catalog read_mysql_catalog(const MysqlSource &source, const ReadOptions &options) {
    Connection conn(source);
    MysqlReader reader(conn, source, options);
    return reader.read();
}

}  // namespace nolva::cli
