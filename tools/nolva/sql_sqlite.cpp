// SQL files in the SQLite dialect: the statements run in a private
// in-memory database that may only take the schema. Nothing may reach a
// file: ATTACH and DETACH, extensions, the file functions, VACUUM INTO and
// every pragma beyond the few that schema files set are refused. Statements
// that change or read data are left aside without running. The database is
// then read by the same reader as a SQLite file.
#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <string>

#include "errors.h"
#include "sql_scripts.h"

namespace nolva::cli {

namespace {

// Pragmas that schema files and dumps set and that touch nothing outside
// the database.
constexpr const char *harmless_pragmas[] = {
    "foreign_keys", "defer_foreign_keys", "encoding", "user_version", "application_id", "recursive_triggers",
    "legacy_alter_table", "ignore_check_constraints", "auto_vacuum", "page_size", "synchronous", "cache_size",
    "case_sensitive_like", "automatic_index", "reverse_unordered_selects", "busy_timeout", "journal_mode",
    "optimize",
};

// A statement of a script may run only after its first pass through the
// authorizer: what the authorizer saw while the statement was prepared.
struct Screening {
    std::string refusal;     // set: the statement is refused with this reason
    bool touches_data = false;
    bool writes_schema_table = false;  // a write to sqlite_schema, sqlite_stat1 and the like
    bool defines = false;              // CREATE, DROP or ALTER of something
    bool leave_aside = false;          // a pragma that dumps write and a schema does not need
    bool selects = false;
    bool transaction = false;
    void reset() { *this = Screening{}; }
};

bool equals_nocase(const char *a, const char *b) { return a && b && sqlite3_stricmp(a, b) == 0; }

int authorize(void *state, int action, const char *arg1, const char *arg2, const char *, const char *) {
    auto &s = *static_cast<Screening *>(state);
    switch (action) {
        case SQLITE_ATTACH:
        case SQLITE_DETACH:
            s.refusal = "ATTACH and DETACH are refused: a schema file may not open other files";
            return SQLITE_DENY;
        case SQLITE_FUNCTION:
            for (const char *name : {"load_extension", "readfile", "writefile", "edit", "fts3_tokenizer"}) {
                if (equals_nocase(arg2, name)) {
                    s.refusal = std::string(name) + "() is refused: a schema file may not reach files or load code";
                    return SQLITE_DENY;
                }
            }
            return SQLITE_OK;
        case SQLITE_PRAGMA:
            for (const char *name : harmless_pragmas) {
                if (equals_nocase(arg1, name)) return SQLITE_OK;
            }
            // .dump writes virtual tables straight into the schema table
            // under this pragma; both statements are left aside.
            if (equals_nocase(arg1, "writable_schema")) {
                s.leave_aside = true;
                return SQLITE_OK;
            }
            s.refusal = std::string("PRAGMA ") + (arg1 ? arg1 : "") + " is refused in a schema file";
            return SQLITE_DENY;
        case SQLITE_INSERT:
        case SQLITE_UPDATE:
        case SQLITE_DELETE:
            // The schema table itself changes with every CREATE and DROP;
            // written by itself it is data like any other.
            if (arg1 && std::strncmp(arg1, "sqlite_", 7) != 0) {
                s.touches_data = true;
            } else {
                s.writes_schema_table = true;
            }
            return SQLITE_OK;
        case SQLITE_SELECT:
            s.selects = true;
            return SQLITE_OK;
        case SQLITE_TRANSACTION:
        case SQLITE_SAVEPOINT:
            s.transaction = true;
            return SQLITE_OK;
        default:
            if ((action >= SQLITE_CREATE_INDEX && action <= SQLITE_DROP_VIEW) || action == SQLITE_ALTER_TABLE ||
                action == SQLITE_CREATE_VTABLE || action == SQLITE_DROP_VTABLE) {
                s.defines = true;
            }
            return SQLITE_OK;
    }
}

// A runaway statement (a recursive view used in CREATE TABLE ... AS) is
// stopped after this many steps of SQLite's machine.
constexpr int progress_period = 1000;
constexpr int progress_limit = 100000;  // periods: a hundred million steps

int on_progress(void *counter) { return ++*static_cast<int *>(counter) > progress_limit ? 1 : 0; }

struct Closer {
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};

// The end of the statement that begins at `start`: just past the first
// semicolon that completes it, or the end of the text.
size_t statement_end(const std::string &text, size_t start) {
    for (size_t at = text.find(';', start); at != std::string::npos; at = text.find(';', at + 1)) {
        std::string prefix = text.substr(start, at + 1 - start);
        if (sqlite3_complete(prefix.c_str())) return at + 1;
    }
    return text.size();
}

bool is_vacuum(const std::string &text, size_t at) {
    if (text.size() - at < 6) return false;
    return sqlite3_strnicmp(text.c_str() + at, "vacuum", 6) == 0 &&
           (text.size() - at == 6 || !(std::isalnum(static_cast<unsigned char>(text[at + 6])) || text[at + 6] == '_'));
}

}  // namespace

Catalog read_sqlite_scripts(const std::vector<SqlScript> &scripts, const SqlOptions &options,
                            const ReadOptions &read, SqlSummary &summary) {
    sqlite3 *handle = nullptr;
    int rc = sqlite3_open_v2(":memory:", &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::unique_ptr<sqlite3, Closer> owner(handle);
    if (rc != SQLITE_OK) throw Failure("cannot open an in-memory SQLite database: " + std::string(sqlite3_errstr(rc)));
    sqlite3 *db = handle;
    sqlite3_extended_result_codes(db, 1);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    // No value a schema needs comes near this; a CREATE TABLE ... AS with
    // huge blobs would otherwise fill the memory.
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 64 << 20);
    Screening screening;
    sqlite3_set_authorizer(db, authorize, &screening);
    int steps = 0;
    sqlite3_progress_handler(db, progress_period, on_progress, &steps);

    for (const auto &script : scripts) {
        const std::string &text = script.text;
        size_t offset = 0;
        while (true) {
            size_t start = statement_start(text, offset);
            if (start >= text.size()) break;
            screening.reset();
            steps = 0;
            if (is_vacuum(text, start)) {
                ++summary.statements;
                statement_failed(script, start, start, "VACUUM is refused in a schema file", options, summary);
                offset = statement_end(text, start);
                continue;
            }
            sqlite3_stmt *stmt = nullptr;
            const char *tail = nullptr;
            // Given a length, SQLite copies all the rest of the text first:
            // quadratic on a long file. The text ends with a NUL anyway.
            rc = sqlite3_prepare_v2(db, text.c_str() + start, -1, &stmt, &tail);
            if (rc != SQLITE_OK) {
                int at = sqlite3_error_offset(db);
                std::string message = screening.refusal.empty() ? sqlite3_errmsg(db) : screening.refusal;
                sqlite3_finalize(stmt);
                ++summary.statements;
                statement_failed(script, start, at >= 0 ? start + static_cast<size_t>(at) : start, message, options,
                                 summary);
                offset = statement_end(text, start);
                continue;
            }
            if (stmt == nullptr) break;  // only blanks and comments were left
            size_t next = static_cast<size_t>(tail - text.c_str());
            ++summary.statements;
            bool query = screening.selects && sqlite3_stmt_readonly(stmt) && !screening.transaction;
            bool data = screening.touches_data || (screening.writes_schema_table && !screening.defines);
            if (data || query || screening.leave_aside) {
                ++summary.ignored[data ? "data changes" : query ? "queries" : "pragmas"];
                sqlite3_finalize(stmt);
                offset = next;
                continue;
            }
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            }
            if (rc != SQLITE_DONE) {
                std::string message = rc == SQLITE_INTERRUPT ? "the statement runs too long" : sqlite3_errmsg(db);
                sqlite3_finalize(stmt);
                statement_failed(script, start, start, message, options, summary);
            } else {
                sqlite3_finalize(stmt);
                if (screening.transaction) {
                    ++summary.ignored["transaction control"];
                } else {
                    ++summary.applied;
                }
            }
            offset = next;
        }
    }
    // An open transaction (a script without its COMMIT) is read as it stands.
    sqlite3_set_authorizer(db, nullptr, nullptr);
    sqlite3_progress_handler(db, 0, nullptr, nullptr);

    Catalog catalog;
    catalog.schemas = {"main"};
    ReadOptions schema_only = read;
    schema_only.count_rows = false;
    schema_only.sizes = false;
    if (read.schemas.accepts("main")) {
        read_sqlite_schema(db, scripts.empty() ? "<stdin>" : scripts[0].shown, "main", schema_only, catalog);
    }
    return catalog;
}

}  // namespace nolva::cli
