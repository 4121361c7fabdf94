// Builds the example shop database from the SQL kept beside this file:
//   build_example_db OUT_DIR main=main.sql billing=billing.sql ...
// The first part becomes OUT_DIR/shop.db (schema "main"; a first part of
// another NAME becomes OUT_DIR/NAME.db, still the main schema); every further part
// NAME becomes OUT_DIR/NAME.db, attached as schema NAME while the SQL runs,
// so that the parts can read each other's rows. ANALYZE runs last so that
// the map shows row estimates. Any failure removes what was written.
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Part {
    std::string schema;
    std::string sql_path;
    std::string db_path;
};

bool exec(sqlite3 *db, const std::string &sql, const std::string &what) {
    char *message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "build_example_db: %s: %s\n", what.c_str(), message ? message : "failed");
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool build(const std::vector<Part> &parts) {
    sqlite3 *db = nullptr;
    if (sqlite3_open(parts[0].db_path.c_str(), &db) != SQLITE_OK) {
        std::fprintf(stderr, "build_example_db: %s: %s\n", parts[0].db_path.c_str(), sqlite3_errmsg(db));
        sqlite3_close(db);
        return false;
    }
    bool ok = exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF", "settings");
    for (size_t i = 1; ok && i < parts.size(); ++i) {
        ok = exec(db, "ATTACH DATABASE '" + parts[i].db_path + "' AS " + parts[i].schema, "attach");
    }
    ok = ok && exec(db, "BEGIN", "begin");
    for (size_t i = 0; ok && i < parts.size(); ++i) {
        std::ifstream in(parts[i].sql_path);
        std::stringstream sql;
        sql << in.rdbuf();
        if (!in) {
            std::fprintf(stderr, "build_example_db: cannot read %s\n", parts[i].sql_path.c_str());
            ok = false;
            break;
        }
        ok = exec(db, sql.str(), parts[i].sql_path);
    }
    ok = ok && exec(db, "COMMIT", "commit") && exec(db, "ANALYZE", "analyze");
    sqlite3_close(db);
    return ok;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: build_example_db OUT_DIR main=main.sql [NAME=FILE.sql]...\n");
        return 2;
    }
    std::string out_dir = argv[1];
    std::vector<Part> parts;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        size_t eq = arg.find('=');
        if (eq == std::string::npos) {
            std::fprintf(stderr, "build_example_db: expected NAME=FILE.sql, got %s\n", arg.c_str());
            return 2;
        }
        Part part{arg.substr(0, eq), arg.substr(eq + 1), {}};
        // The first part is the main database: shop.db when it is called
        // "main" (the README's example), else NAME.db.
        const bool shop = parts.empty() && part.schema == "main";
        part.db_path = out_dir + "/" + (shop ? std::string("shop") : part.schema) + ".db";
        parts.push_back(part);
    }
    for (const auto &part : parts) std::remove(part.db_path.c_str());
    if (!build(parts)) {
        for (const auto &part : parts) std::remove(part.db_path.c_str());
        return 1;
    }
    return 0;
}
