/*
 * Supports the CLI tests with temporary folders, file helpers, child runs of the nolva program,
 * SQLite and PostgreSQL fixtures, and a reader for the SVG maps. run_nolva and
 * run_nolva_on_terminal each build an argument vector through Argv and spawn the program with
 * standard input on /dev/null. They then wait for it and return its exit status and captured
 * output in an Outcome, keeping the capture files in a TempDir of their own. MapView::parse walks
 * the parsed SVG once, filing elements by their exact class into nodes, edges, schemas and the
 * core labels, and columns_of splits one node's column detail. PgDatabase creates and drops its
 * database over a connection to a maintenance database, while exec and query_value each open a
 * fresh connection to the test database.
 */
#include "cli_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <libpq-fe.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

extern char **environ;

namespace clitest {

TempDir::TempDir() {
    std::string templ = "/tmp/nolva-cli-test-XXXXXX";
    // mkdtemp overwrites the trailing XXXXXX in place, which is why the template is a mutable
    // std::string and is read back only after the call.
    if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

TempDir::~TempDir() {
    std::string command = "rm -rf '" + path_ + "'";
    // A destructor must not throw, so a failed removal is only reported on stderr.
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", path_.c_str());
}

std::vector<std::string> TempDir::entries() const {
    std::vector<std::string> names;
    // A folder that cannot be opened yields an empty list rather than an error.
    if (DIR *dir = ::opendir(path_.c_str())) {
        while (dirent *entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    // readdir order depends on the file system, so sorting lets tests compare two listings
    // directly.
    std::sort(names.begin(), names.end());
    return names;
}

std::string read_file(const std::string &path) {
    // A file that cannot be opened inserts nothing, so the result is the empty string and no
    // exception is thrown.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_file(const std::string &path, const std::string &contents) {
    std::ofstream out(path, std::ios::binary);
    out << contents;
    // The check covers both a failed open and a failed write; empty contents still create an empty
    // file.
    if (!out) throw std::runtime_error("cannot write " + path);
}

bool file_exists(const std::string &path) {
    struct stat st {};
    // stat follows symbolic links, so a dangling link counts as absent.
    return ::stat(path.c_str(), &st) == 0;
}

namespace {

// The argument vector of a nolva run: the program, then `args`.
class Argv {
public:
    // The program path NOLVA_CLI is always argv[0], followed by the caller's arguments.
    explicit Argv(const std::vector<std::string> &args) : words_{NOLVA_CLI} {
        words_.insert(words_.end(), args.begin(), args.end());
        // The pointers refer into the strings of words_, so words_ must not change after this
        // loop. The trailing nullptr ends the array as posix_spawn requires.
        for (auto &w : words_) pointers_.push_back(w.data());
        pointers_.push_back(nullptr);
    }
    const char *path() const { return words_[0].c_str(); }
    char *const *data() { return pointers_.data(); }

private:
    std::vector<std::string> words_;
    std::vector<char *> pointers_;
};

}  // namespace

Outcome run_nolva(const std::vector<std::string> &args, const Env &env) {
    TempDir io;
    std::string out_path = io.file("out"), err_path = io.file("err");
    Argv argv(args);

    std::vector<std::string> vars;
    // A variable whose name appears in env is dropped here and re-added below with the new value.
    // An entry without '=' takes its whole text as the key.
    for (char **e = environ; *e; ++e) {
        std::string var = *e;
        std::string key = var.substr(0, var.find('='));
        bool replaced = std::any_of(env.begin(), env.end(), [&](const auto &kv) { return kv.first == key; });
        if (!replaced) vars.push_back(var);
    }
    // Pairs in env are appended in their given order, so a name given twice appears twice.
    for (const auto &[key, value] : env) vars.push_back(key + "=" + value);
    std::vector<char *> envp;
    for (auto &v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input comes from /dev/null, so a program that reads it sees end of file instead of
    // blocking.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    // posix_spawn reports failure through its return value, not errno, which is why strerror(rc)
    // is used below.
    int rc = posix_spawn(&pid, argv.path(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    Outcome run;
    if (rc != 0) {
        run.err = std::string("cannot start nolva: ") + std::strerror(rc);
        return run;
    }
    int status = 0;
    // The wait is retried while a signal interrupts it, so a stray signal in the test does not
    // lose the child's status.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A run killed by a signal reports 128 plus its number, like a shell: SIGKILL (9) gives 137.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // The files are read only after the child has exited, so all of its output is there.
    run.out = read_file(out_path);
    run.err = read_file(err_path);
    return run;
}

Outcome run_nolva_on_terminal(const std::vector<std::string> &args) {
    Outcome run;
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        run.err = "no pseudo-terminal";
        return run;
    }
    std::string slave = ::ptsname(master);
    TempDir io;
    std::string out_path = io.file("out");
    Argv argv(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Standard error goes to the slave side, so the program sees a terminal there. O_NOCTTY keeps
    // that terminal from becoming its controlling terminal.
    posix_spawn_file_actions_addopen(&actions, 2, slave.c_str(), O_RDWR | O_NOCTTY, 0);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv.path(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        ::close(master);
        run.err = "cannot start nolva";
        return run;
    }
    // Read while the program runs, so that it never blocks on a full terminal.
    int status = 0;
    bool exited = false;
    char buf[4096];
    while (true) {
        pollfd pfd{master, POLLIN, 0};
        // poll waits at most 50 ms, so an exit with nothing left to read is noticed within one
        // round.
        if (::poll(&pfd, 1, 50) > 0 && (pfd.revents & POLLIN)) {
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0) {
                run.err.append(buf, static_cast<size_t>(n));
                // After each successful read the loop polls again before checking for exit, so
                // output written just before exit is drained.
                continue;
            }
        }
        // exited is set one round before the break, which gives one more poll after the exit to
        // collect the last bytes.
        if (exited) break;
        // WNOHANG keeps this check from blocking while the terminal still needs reading.
        exited = ::waitpid(pid, &status, WNOHANG) == pid;
    }
    ::close(master);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = read_file(out_path);
    return run;
}

void make_sqlite(const std::string &path, const std::string &sql) {
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        // sqlite3_open may hand back a handle even on failure, so the message is read before
        // closing it.
        std::string message = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error(path + ": " + message);
    }
    char *message = nullptr;
    // No syncing: fixtures are rebuilt for every test.
    std::string script = "PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY;" + sql;
    int rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &message);
    // sqlite3_exec allocates the message only on error, so it is copied before sqlite3_free
    // releases it.
    std::string error = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("fixture SQL failed: " + error);
}

namespace {

std::string prop(xmlNode *node, const char *name) {
    xmlChar *value = xmlGetProp(node, reinterpret_cast<const xmlChar *>(name));
    if (value == nullptr) return {};
    std::string out = reinterpret_cast<const char *>(value);
    xmlFree(value);
    return out;
}

Attrs data_attributes(xmlNode *node) {
    Attrs attrs;
    for (xmlAttr *a = node->properties; a; a = a->next) {
        std::string name = reinterpret_cast<const char *>(a->name);
        // Each value is fetched again by name through prop, which copies it and frees libxml's
        // buffer.
        if (name.starts_with("data-")) attrs[name] = prop(node, name.c_str());
    }
    return attrs;
}

std::string text_of(xmlNode *node) {
    // xmlNodeGetContent joins the text of all descendants, so nested spans still give the full
    // label.
    xmlChar *content = xmlNodeGetContent(node);
    std::string out = content ? reinterpret_cast<const char *>(content) : "";
    xmlFree(content);
    return out;
}

void walk(xmlNode *node, MapView &view) {
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        std::string cls = prop(node, "class");
        // The class must equal the whole attribute, so an element carrying more than one class
        // matches no branch.
        if (cls == "system-node-wrap") {
            Attrs attrs = data_attributes(node);
            // A node missing data-schema or data-table is still stored: operator[] inserts an
            // empty value, giving a key such as ".t". A later node with the same key replaces an
            // earlier one.
            view.nodes[attrs["data-schema"] + "." + attrs["data-table"]] = attrs;
        } else if (cls == "system-edge-wrap") {
            view.edges.push_back(data_attributes(node));
        } else if (cls == "system-schema-wrap") {
            Attrs attrs = data_attributes(node);
            view.schemas[attrs["data-schema"]] = attrs;
        } else if (cls == "db-core-label") {
            view.core_label = text_of(node);
        } else if (cls == "db-core-sub") {
            view.core_sublabel = text_of(node);
        }
        // Recursion runs for every element, whether or not it matched, so the wrappers are found
        // at any depth.
        walk(node->children, view);
    }
}

}  // namespace

MapView MapView::parse(const std::string &svg) {
    MapView view;
    xmlDoc *doc = xmlReadMemory(svg.data(), static_cast<int>(svg.size()), "map.svg", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
    if (doc == nullptr) {
        // ADD_FAILURE marks the test failed but continues, so the caller gets an empty view and
        // its own checks fail too.
        ADD_FAILURE() << "the map is not well-formed XML (" << svg.size() << " bytes)";
        return view;
    }
    walk(xmlDocGetRootElement(doc), view);
    xmlFreeDoc(doc);
    return view;
}

const Attrs *MapView::edge(const std::string &from, const std::string &to) const {
    for (const auto &e : edges) {
        // at() throws std::out_of_range when an edge lacks either attribute. The first edge that
        // matches is returned.
        if (e.at("data-fk-from") == from && e.at("data-fk-to") == to) return &e;
    }
    return nullptr;
}

std::vector<ColumnDetail> columns_of(const Attrs &node) {
    std::vector<ColumnDetail> columns;
    auto it = node.find("data-columns-detail");
    if (it == node.end()) return columns;
    const std::string &detail = it->second;
    size_t start = 0;
    // Using <= gives one pass even for an empty detail and keeps a trailing empty item. Both yield
    // items without "::" and are skipped.
    while (start <= detail.size()) {
        size_t end = detail.find("||", start);
        if (end == std::string::npos) end = detail.size();
        std::string item = detail.substr(start, end - start);
        size_t a = item.find("::");
        size_t b = a == std::string::npos ? std::string::npos : item.find("::", a + 2);
        if (b != std::string::npos) {
            // For "id::bigint::PK|NOT NULL", a is 2 and b is 10, giving name "id", type "bigint"
            // and flags "PK|NOT NULL". A single '|' stays inside the flags, because only "||"
            // separates columns.
            columns.push_back({item.substr(0, a), item.substr(a + 2, b - a - 2), item.substr(b + 2)});
        }
        // This steps past the "||" just found. At the end of the string start becomes size + 2,
        // which ends the loop.
        start = end + 2;
    }
    return columns;
}

const ColumnDetail *column(const std::vector<ColumnDetail> &columns, const std::string &name) {
    for (const auto &c : columns) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

namespace {

PGconn *connect_to(const std::string &dbname) {
    const char *keys[] = {"dbname", "connect_timeout", nullptr};
    // An empty name passes nullptr, so libpq falls back to its default database. The timeout of 5
    // seconds keeps a missing server from stalling a test.
    const char *values[] = {dbname.empty() ? nullptr : dbname.c_str(), "5", nullptr};
    PGconn *conn = PQconnectdbParams(keys, values, 0);
    // The notice processor discards server notices, such as the one DROP DATABASE IF EXISTS sends
    // when nothing exists, so they stay off stderr.
    PQsetNoticeProcessor(conn, [](void *, const char *) {}, nullptr);
    return conn;
}

std::string run(PGconn *conn, const std::string &sql, bool want_value) {
    // PQexec accepts several statements and returns the result of the last one.
    PGresult *res = PQexec(conn, sql.c_str());
    ExecStatusType status = PQresultStatus(res);
    std::string value;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        std::string message = PQresultErrorMessage(res);
        PQclear(res);
        throw std::runtime_error("SQL failed: " + message);
    }
    // The value is empty when no value is wanted or no row came back.
    if (want_value && PQntuples(res) > 0) value = PQgetvalue(res, 0, 0);
    PQclear(res);
    return value;
}

std::string maintenance_db() {
    const char *db = std::getenv("PGDATABASE");
    // An unset or empty PGDATABASE falls back to "postgres".
    return db && *db ? db : "postgres";
}

}  // namespace

std::unique_ptr<PgDatabase> PgDatabase::create(std::string &why) {
    PGconn *admin = connect_to(maintenance_db());
    if (PQstatus(admin) != CONNECTION_OK) {
        why = std::string("no PostgreSQL server reachable: ") + PQerrorMessage(admin);
        PQfinish(admin);
        return nullptr;
    }
    static std::atomic<int> counter{0};
    std::unique_ptr<PgDatabase> db(new PgDatabase);
    // The process id and a process-wide counter keep names distinct across parallel test processes
    // and across several databases in one process.
    db->name_ = "nolva_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    try {
        // The drop clears a database left by an earlier process that had the same id.
        run(admin, "DROP DATABASE IF EXISTS " + db->name_, false);
        run(admin, "CREATE DATABASE " + db->name_, false);
    } catch (const std::exception &e) {
        why = e.what();
        PQfinish(admin);
        return nullptr;
    }
    PQfinish(admin);
    return db;
}

PgDatabase::~PgDatabase() {
    PGconn *admin = connect_to(maintenance_db());
    if (PQstatus(admin) == CONNECTION_OK) {
        // WITH (FORCE) ends any connections still open to the database. Errors are ignored because
        // a destructor cannot report them.
        PGresult *res = PQexec(admin, ("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)").c_str());
        PQclear(res);
    }
    PQfinish(admin);
}

void PgDatabase::exec(const std::string &sql) const {
    // Each call opens and closes its own connection, so no session settings carry over between
    // calls.
    PGconn *conn = connect_to(name_);
    try {
        if (PQstatus(conn) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn));
        run(conn, sql, false);
    } catch (const std::exception &e) {
        // Errors become a non-fatal test failure instead of an exception, so the test keeps
        // running.
        ADD_FAILURE() << e.what();
    }
    PQfinish(conn);
}

std::string PgDatabase::query_value(const std::string &sql) const {
    PGconn *conn = connect_to(name_);
    std::string value;
    try {
        if (PQstatus(conn) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn));
        value = run(conn, sql, true);
    } catch (const std::exception &e) {
        ADD_FAILURE() << e.what();
    }
    PQfinish(conn);
    // The value is empty after a failure or when the query returned no rows.
    return value;
}

}  // namespace clitest
