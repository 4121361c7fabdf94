// Reads the catalog of a SQLite database and of the files attached to it.
// Everything comes from the schema table and the catalog pragmas; rows and
// distinct counts from sqlite_stat1 (written by ANALYZE), sizes from the
// dbstat virtual table. Nothing scans a table unless --count-rows asks.
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "errors.h"
#include "input_file.h"
#include "progress.h"
#include "readers.h"

namespace nolva::cli {

namespace {

std::string quote_ident(const std::string &name) {
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string ascii_lower(std::string text) {
    for (char &c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The causes SQLite gives when a read-only connection would have to write
// to recover the file: a hot rollback journal, a WAL file whose index must
// be rebuilt, a shared-memory file it may not create or lock.
bool needs_writer(int extended_code) {
    switch (extended_code) {
        case SQLITE_READONLY_ROLLBACK:
        case SQLITE_READONLY_RECOVERY:
        case SQLITE_READONLY_CANTINIT:
        case SQLITE_READONLY_CANTLOCK:
            return true;
        default:
            return false;
    }
}

constexpr const char *needs_recovery = "needs recovery by a writer: open it once with write access";

std::string errno_cause(int err) {
    if (err == ENOENT) return "no such file";
    if (err == EACCES || err == EPERM) return "permission denied";
    return std::strerror(err);
}

// `path` as a SQLite URI ("file:" and the percent-encoded path), so that no
// character of the name is read as a URI parameter.
std::string file_uri(const std::string &path) {
    std::string uri = "file:";
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

bool exists(const std::string &path, off_t *size = nullptr) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (size) *size = st.st_size;
    return true;
}

// Looks at the file before SQLite does, so that each failure is named by
// its cause, and decides how to open it. A database in WAL mode without a
// WAL file holds everything in its main file: it is read as immutable, so
// that the read-only connection creates no -wal or -shm file beside it. A
// WAL file with content but without its index needs a writer to fold it in.
// Returns the URI parameters to open with.
std::string inspect_file(const std::string &path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        int err = errno;
        if (err == EACCES) throw Failure(path + ": permission denied on its directory");
        throw Failure(path + ": " + errno_cause(err));
    }
    // The same checks as before any reading (a file that changed since is
    // caught here), then what only opening tells.
    require_database_file(path);
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        int err = errno;
        if (err == EACCES || err == EPERM) throw Failure(path + ": permission denied (the file cannot be read)");
        throw Failure(path + ": " + errno_cause(err));
    }
    unsigned char header[100] = {};
    ssize_t got = ::pread(fd, header, sizeof header, 0);
    ::close(fd);
    bool wal_mode = got == static_cast<ssize_t>(sizeof header) &&
                    std::memcmp(header, "SQLite format 3", 16) == 0 && header[18] == 2 && header[19] == 2;
    off_t wal_size = 0;
    bool wal_file = exists(path + "-wal", &wal_size) && wal_size > 0;
    // A main file still without its first page may have all of it in the WAL.
    bool header_in_wal = got < static_cast<ssize_t>(sizeof header) && wal_file;
    if (!wal_mode && !header_in_wal) return "?mode=ro";
    if (!wal_file) return "?mode=ro&immutable=1";
    if (!exists(path + "-shm")) throw Failure(path + ": " + needs_recovery);
    return "?mode=ro";
}

// A database connection whose every failure names the source: a file opened
// read-only, or an open connection handed over by its owner.
class Database {
public:
    explicit Database(const std::string &path) : shown_(path) {
        std::string uri = file_uri(path) + inspect_file(path);
        sqlite3 *handle = nullptr;
        int rc = sqlite3_open_v2(uri.c_str(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        owner_.reset(handle);  // closed however the constructor ends
        db_ = handle;
        if (db_) sqlite3_extended_result_codes(db_, 1);
        if (rc != SQLITE_OK) {
            if (db_ && needs_writer(sqlite3_extended_errcode(db_))) throw Failure(shown_ + ": " + needs_recovery);
            throw Failure(shown_ + ": cannot open: " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)));
        }
        sqlite3_busy_timeout(db_, 5000);
        exec("PRAGMA query_only = ON");
        // Reading the schema table is the first access to the file: a file
        // that is not a database is reported here.
        exec_probe();
    }
    Database(sqlite3 *borrowed, std::string shown) : shown_(std::move(shown)), db_(borrowed) {}
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    sqlite3 *handle() { return db_; }
    const std::string &shown() const { return shown_; }

    [[noreturn]] void fail(const std::string &what, int rc) const {
        throw Failure(shown_ + ": " + what + cause(rc, sqlite3_errmsg(db_)));
    }

    void exec(const std::string &sql) {
        char *message = nullptr;
        int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
        if (rc != SQLITE_OK) {
            std::string text = message ? message : sqlite3_errstr(rc);
            sqlite3_free(message);
            throw Failure(shown_ + ": " + cause(rc, text));
        }
    }

private:
    // What a failure says: the real cause where SQLite's words hide it.
    std::string cause(int rc, const std::string &text) const {
        int extended = db_ ? sqlite3_extended_errcode(db_) : rc;
        if (needs_writer(extended) || needs_writer(rc)) return needs_recovery;
        if ((rc & 0xff) == SQLITE_NOTADB) return "not a SQLite database (" + text + ")";
        return text;
    }

    void exec_probe() { exec("SELECT count(*) FROM main.sqlite_master"); }

    struct Closer {
        void operator()(sqlite3 *db) const { sqlite3_close(db); }
    };
    std::string shown_;
    std::unique_ptr<sqlite3, Closer> owner_;
    sqlite3 *db_ = nullptr;
};

// A prepared statement; step() reports failures through the database.
class Statement {
public:
    Statement(Database &db, const std::string &sql) : db_(db) {
        int rc = sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &stmt_, nullptr);
        if (rc != SQLITE_OK) db.fail("cannot read the catalog: ", rc);
    }
    // A statement that may legitimately be missing (an optional feature).
    static std::optional<Statement> try_prepare(Database &db, const std::string &sql) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return std::nullopt;
        }
        return Statement(db, stmt);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(Statement &&other) noexcept : db_(other.db_), stmt_(other.stmt_) { other.stmt_ = nullptr; }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    Statement &operator=(Statement &&) = delete;

    Statement &bind(int index, const std::string &text) {
        sqlite3_bind_text(stmt_, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    void reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    // True for a row, false at the end; throws on failure.
    bool step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        db_.fail("cannot read the catalog: ", rc);
    }
    // Like step(), but a failure ends the rows quietly (a view whose
    // definition no longer compiles still gets drawn, without columns).
    bool step_or_stop() { return sqlite3_step(stmt_) == SQLITE_ROW; }

    std::string text(int col) const {
        const unsigned char *t = sqlite3_column_text(stmt_, col);
        return t ? std::string(reinterpret_cast<const char *>(t),
                               static_cast<size_t>(sqlite3_column_bytes(stmt_, col)))
                 : std::string{};
    }
    int64_t integer(int col) const { return sqlite3_column_int64(stmt_, col); }
    bool is_null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

private:
    Statement(Database &db, sqlite3_stmt *stmt) : db_(db), stmt_(stmt) {}
    Database &db_;
    sqlite3_stmt *stmt_ = nullptr;
};

// The leading integers of a sqlite_stat1 "stat" text ("1000 10 1 unordered").
std::vector<int64_t> stat_numbers(const std::string &stat) {
    std::vector<int64_t> numbers;
    const char *p = stat.c_str();
    while (*p) {
        while (*p == ' ') ++p;
        if (*p < '0' || *p > '9') break;
        int64_t value = 0;
        while (*p >= '0' && *p <= '9') {
            if (value < (INT64_MAX - 9) / 10) value = value * 10 + (*p - '0');
            ++p;
        }
        numbers.push_back(value);
    }
    return numbers;
}

// Each connection reads its own main schema; the catalog shows it under the
// name the user gave.
const std::string main_schema = "main";

struct SchemaTables {
    std::string schema;
    std::unordered_map<std::string, size_t> by_lower_name;  // SQLite names are case-insensitive
    bool without_rowid_known = false;
    // Lower-case names of the tables that have an index, and of those whose
    // definition says REFERENCES: a table in neither needs no index or key
    // lookup (each such lookup walks SQLite's schema hash, whose buckets are
    // capped, so it grows with the number of tables in the file).
    std::unordered_set<std::string> with_index, with_references;
    std::unordered_map<std::string, bool> without_rowid;
};

class SqliteReader {
public:
    SqliteReader(Database &db, const ReadOptions &options) : db_(db), options_(options) {}

    void read_schema(const std::string &schema, Catalog &catalog) {
        // One read transaction for the whole schema: without it every
        // statement takes and drops the file locks and re-reads the file's
        // header, which at 100,000 tables costs more than the reading itself.
        // A savepoint, because the connection may be in a transaction already.
        db_.exec("SAVEPOINT nolva_read");
        SchemaTables tables;
        tables.schema = schema;
        index_first_column_.clear();  // index names are unique within one schema only
        size_t first = catalog.relations.size();
        read_relations(tables, catalog);
        for (size_t i = first; i < catalog.relations.size(); ++i) {
            Relation &rel = catalog.relations[i];
            read_columns(rel, tables);
            if (tables.with_index.count(ascii_lower(rel.name))) read_indexes(rel);
            if (options_.progress) {
                options_.progress->detail(std::to_string(catalog.relations.size()) + " relations");
            }
        }
        for (size_t i = first; i < catalog.relations.size(); ++i) read_foreign_keys(i, tables, catalog);
        read_statistics(tables, catalog);
        if (options_.count_rows) count_rows(first, catalog);
        if (options_.sizes) read_sizes(tables, catalog);
        db_.exec("RELEASE nolva_read");
    }

private:
    void read_relations(SchemaTables &tables, Catalog &catalog) {
        const std::string &schema = tables.schema;
        // table_list knows shadow tables (the storage of virtual tables) and
        // WITHOUT ROWID tables; older libraries lack it.
        std::unordered_map<std::string, std::string> list_type;
        if (auto list = Statement::try_prepare(
                db_, "SELECT name, type, wr FROM pragma_table_list WHERE schema = 'main'")) {
            while (list->step()) {
                list_type[list->text(0)] = list->text(1);
                tables.without_rowid[list->text(0)] = list->integer(2) != 0;
            }
            tables.without_rowid_known = true;
        }
        Statement stmt(db_, "SELECT name, type, sql FROM main.sqlite_master WHERE type IN ('table', 'view') "
                                "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid");
        Statement indexed(db_, "SELECT DISTINCT tbl_name FROM main.sqlite_master WHERE type = 'index'");
        while (indexed.step()) tables.with_index.insert(ascii_lower(indexed.text(0)));
        while (stmt.step()) {
            std::string name = stmt.text(0);
            auto listed = list_type.find(name);
            if (listed != list_type.end() && listed->second == "shadow") continue;
            Relation rel;
            rel.schema = schema;
            rel.name = name;
            std::string type = stmt.text(1);
            std::string sql = ascii_lower(stmt.text(2).substr(0, 32));
            if (type == "view") {
                rel.kind = RelationKind::view;
            } else if (sql.starts_with("create virtual table")) {
                // A virtual table is served by a module, like a foreign table.
                rel.kind = RelationKind::foreign_table;
            }
            if (ascii_lower(stmt.text(2)).find("references") != std::string::npos) {
                tables.with_references.insert(ascii_lower(name));
            }
            tables.by_lower_name.emplace(ascii_lower(name), catalog.relations.size());
            catalog.relations.push_back(std::move(rel));
        }
    }

    void read_columns(Relation &rel, const SchemaTables &tables) {
        if (!columns_) {
            columns_.emplace(db_, "SELECT name, type, \"notnull\", pk, hidden "
                                  "FROM pragma_table_xinfo(?1, ?2) ORDER BY cid");
        }
        Statement &stmt = *columns_;
        stmt.reset();
        stmt.bind(1, rel.name).bind(2, main_schema);
        std::vector<std::pair<int64_t, size_t>> key_columns;
        while (stmt.step_or_stop()) {
            if (stmt.integer(4) == 1) continue;  // the hidden arguments of a virtual table
            Column col;
            col.name = stmt.text(0);
            col.type = stmt.text(1);
            col.nullable = stmt.integer(2) == 0;
            int64_t pk = stmt.integer(3);
            col.primary_key = pk > 0;
            if (pk > 0) key_columns.emplace_back(pk, rel.columns.size());
            rel.columns.push_back(std::move(col));
        }
        stmt.reset();
        if (key_columns.empty() || rel.kind != RelationKind::table) return;
        // SQLite lets ordinary primary-key columns hold NULL; only a rowid
        // alias (a lone INTEGER PRIMARY KEY) and the keys of WITHOUT ROWID
        // tables refuse it.
        auto wr = tables.without_rowid.find(rel.name);
        bool without_rowid = wr != tables.without_rowid.end() && wr->second;
        bool rowid_alias = !without_rowid && key_columns.size() == 1 &&
                           ascii_lower(rel.columns[key_columns[0].second].type) == "integer";
        if (without_rowid || rowid_alias) {
            for (auto [order, index] : key_columns) rel.columns[index].nullable = false;
        }
    }

    void read_indexes(Relation &rel) {
        if (rel.kind != RelationKind::table) return;
        if (!indexes_) {
            indexes_.emplace(db_, "SELECT il.name, (SELECT ii.name FROM pragma_index_info(il.name, ?2) ii "
                                  "WHERE ii.seqno = 0) FROM pragma_index_list(?1, ?2) il");
        }
        Statement &stmt = *indexes_;
        stmt.reset();
        stmt.bind(1, rel.name).bind(2, main_schema);
        while (stmt.step_or_stop()) {
            ++rel.index_count;
            index_first_column_[stmt.text(0)] = stmt.text(1);
        }
        stmt.reset();
    }

    void read_foreign_keys(size_t from, const SchemaTables &tables, Catalog &catalog) {
        if (catalog.relations[from].kind != RelationKind::table) return;
        if (!tables.with_references.count(ascii_lower(catalog.relations[from].name))) return;
        if (!fks_) {
            fks_.emplace(db_, "SELECT id, \"table\", \"from\", \"to\", on_delete "
                              "FROM pragma_foreign_key_list(?1, ?2) ORDER BY id, seq");
        }
        Statement &stmt = *fks_;
        stmt.reset();
        stmt.bind(1, catalog.relations[from].name).bind(2, main_schema);
        std::map<int64_t, ForeignKey> keys;
        std::map<int64_t, std::string> targets;
        std::map<int64_t, bool> implicit_target;
        while (stmt.step()) {
            int64_t id = stmt.integer(0);
            ForeignKey &fk = keys[id];
            targets[id] = stmt.text(1);
            fk.from_columns.push_back(stmt.text(2));
            if (stmt.is_null(3)) {
                implicit_target[id] = true;  // REFERENCES t without columns: t's primary key
            } else {
                fk.to_columns.push_back(stmt.text(3));
            }
            fk.on_delete = stmt.text(4);
        }
        stmt.reset();
        Relation &rel = catalog.relations[from];
        rel.fk_count += static_cast<uint32_t>(keys.size());
        for (auto &[id, fk] : keys) {
            for (const auto &name : fk.from_columns) {
                int col = rel.find_column(name);
                if (col < 0) col = find_column_nocase(rel, name);
                if (col >= 0) rel.columns[static_cast<size_t>(col)].foreign_key = true;
            }
            auto target = tables.by_lower_name.find(ascii_lower(targets[id]));
            if (target == tables.by_lower_name.end()) continue;  // dangling: nothing to draw to
            fk.from = from;
            fk.to = target->second;
            if (implicit_target[id]) {
                fk.to_columns.clear();
                for (const auto &col : catalog.relations[fk.to].columns) {
                    if (col.primary_key) fk.to_columns.push_back(col.name);
                }
            }
            catalog.foreign_keys.push_back(std::move(fk));
        }
    }

    static int find_column_nocase(const Relation &rel, const std::string &name) {
        std::string lower = ascii_lower(name);
        for (size_t i = 0; i < rel.columns.size(); ++i) {
            if (ascii_lower(rel.columns[i].name) == lower) return static_cast<int>(i);
        }
        return -1;
    }

    void read_statistics(const SchemaTables &tables, Catalog &catalog) {
        Statement exists(db_, "SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = 'sqlite_stat1'");
        if (!exists.step()) return;
        Statement stmt(db_, "SELECT tbl, idx, stat FROM main.sqlite_stat1");
        std::unordered_map<size_t, int64_t> table_rows, index_rows;
        while (stmt.step()) {
            auto found = tables.by_lower_name.find(ascii_lower(stmt.text(0)));
            if (found == tables.by_lower_name.end()) continue;
            std::vector<int64_t> numbers = stat_numbers(stmt.text(2));
            if (numbers.empty()) continue;
            Relation &rel = catalog.relations[found->second];
            if (stmt.is_null(1)) {
                table_rows[found->second] = numbers[0];
                continue;
            }
            auto &rows = index_rows[found->second];
            rows = std::max(rows, numbers[0]);
            // "N a ...": N rows, a rows per distinct value of the index's
            // first column, so about N / a distinct values.
            auto first = index_first_column_.find(stmt.text(1));
            if (numbers.size() >= 2 && numbers[1] > 0 && first != index_first_column_.end()) {
                int col = find_column_nocase(rel, first->second);
                if (col >= 0 && numbers[0] > 0) {
                    int64_t distinct = std::max<int64_t>(
                        1, std::llround(static_cast<double>(numbers[0]) / static_cast<double>(numbers[1])));
                    Column &c = rel.columns[static_cast<size_t>(col)];
                    c.distinct_count = std::max(c.distinct_count, distinct);
                }
            }
        }
        for (auto [index, rows] : index_rows) catalog.relations[index].row_estimate = rows;
        for (auto [index, rows] : table_rows) catalog.relations[index].row_estimate = rows;
    }

    void count_rows(size_t first, Catalog &catalog) {
        for (size_t i = first; i < catalog.relations.size(); ++i) {
            Relation &rel = catalog.relations[i];
            if (rel.kind != RelationKind::table) continue;
            if (options_.progress) options_.progress->detail("counting rows of " + rel.name);
            Statement stmt(db_, "SELECT count(*) FROM main." + quote_ident(rel.name));
            if (stmt.step()) rel.row_estimate = stmt.integer(0);
        }
    }

    void read_sizes(const SchemaTables &tables, Catalog &catalog) {
        // dbstat walks the b-tree pages of the file (not the rows); it is
        // compiled into most builds of SQLite but not all.
        // The aggregated form (one row per b-tree) needs SQLite 3.31.
        auto stmt = Statement::try_prepare(db_, "SELECT name, pgsize FROM dbstat(?1, 1)");
        if (!stmt) {
            auto plain = Statement::try_prepare(db_, "SELECT name, sum(pgsize) FROM dbstat(?1) GROUP BY name");
            if (!plain) return;
            stmt.emplace(std::move(*plain));
        }
        std::unordered_map<std::string, std::string> owner;  // b-tree name -> table name
        Statement indexes(db_, "SELECT name, tbl_name FROM main.sqlite_master WHERE type IN ('table', 'index')");
        while (indexes.step()) owner[indexes.text(0)] = indexes.text(1);
        stmt->bind(1, main_schema);
        std::unordered_map<size_t, int64_t> sizes;
        while (stmt->step()) {
            auto table = owner.find(stmt->text(0));
            if (table == owner.end()) continue;
            auto rel = tables.by_lower_name.find(ascii_lower(table->second));
            if (rel == tables.by_lower_name.end()) continue;
            sizes[rel->second] += stmt->integer(1);
        }
        for (auto [index, bytes] : sizes) {
            if (catalog.relations[index].kind == RelationKind::table) catalog.relations[index].size_bytes = bytes;
        }
    }

    Database &db_;
    const ReadOptions &options_;
    std::optional<Statement> columns_, indexes_, fks_;
    std::unordered_map<std::string, std::string> index_first_column_;
};

}  // namespace

void read_sqlite_schema(sqlite3 *db, const std::string &shown, const std::string &schema,
                        const ReadOptions &options, Catalog &catalog) {
    Database borrowed(db, shown);
    SqliteReader reader(borrowed, options);
    reader.read_schema(schema, catalog);
}

Catalog read_sqlite_catalog(const std::string &path, const std::vector<Attachment> &attachments,
                            const ReadOptions &options) {
    // Keys never cross files, so each file is read on its own connection,
    // one after the other: there is no limit on the number of files.
    Catalog catalog;
    catalog.database = file_stem(path);
    std::vector<Attachment> files = {{main_schema, path}};
    files.insert(files.end(), attachments.begin(), attachments.end());
    for (const auto &file : files) {
        Database db(file.path);  // opened even when filtered out: a bad file is still reported
        catalog.schemas.push_back(file.schema);
        if (!options.schemas.accepts(file.schema)) continue;
        SqliteReader reader(db, options);
        reader.read_schema(file.schema, catalog);
    }
    return catalog;
}

}  // namespace nolva::cli
