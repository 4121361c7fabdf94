// nolva against a real MySQL/MariaDB server: the URI of the source, the
// reader's picture of the fixture databases, the map drawn from it, the ways
// to give credentials, and the failures a user meets. The server is the one
// that NOLVA_TEST_MYSQL_* describe (scripts/with-mariadb.sh starts a
// throwaway one); without them the tests that need it report themselves
// skipped.
#include <mysql.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <stdexcept>

#include <gtest/gtest.h>

#include "cli_support.h"
#include "errors.h"
#include "mysql_fixture.h"
#include "mysql_source.h"
#include "readers.h"
#include "terminal_text.h"

using namespace nolva::cli;
using namespace clitest;

namespace {

std::string env(const char *name) {
    const char *value = std::getenv(name);
    return value ? value : "";
}

std::string replace_all(std::string text, const std::string &from, const std::string &to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// A client session on the test server, for building fixtures.
class Server {
public:
    Server() {
        db_ = mysql_init(nullptr);
        unsigned timeout = 10;
        mysql_optionsv(db_, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
        mysql_optionsv(db_, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        if (!mysql_real_connect(db_, env("NOLVA_TEST_MYSQL_HOST").c_str(), env("NOLVA_TEST_MYSQL_USER").c_str(),
                                env("NOLVA_TEST_MYSQL_PASSWORD").c_str(), nullptr,
                                static_cast<unsigned>(std::atoi(env("NOLVA_TEST_MYSQL_PORT").c_str())), nullptr,
                                CLIENT_MULTI_STATEMENTS)) {
            error_ = mysql_error(db_);
        }
    }
    ~Server() { mysql_close(db_); }
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    const std::string &error() const { return error_; }

    // Runs one or more statements; fails the test on the first error.
    void exec(const std::string &sql) {
        if (mysql_real_query(db_, sql.data(), sql.size()) != 0) {
            ADD_FAILURE() << "fixture SQL failed: " << mysql_error(db_);
            return;
        }
        do {
            if (MYSQL_RES *res = mysql_store_result(db_)) mysql_free_result(res);
        } while (mysql_next_result(db_) == 0);
        if (mysql_errno(db_) != 0) ADD_FAILURE() << "fixture SQL failed: " << mysql_error(db_);
    }

private:
    MYSQL *db_ = nullptr;
    std::string error_;
};

// The source URI of the test server with `database`, `password` in its
// user info (percent-encoded by the caller) unless empty.
std::string url(const std::string &database, const std::string &user = env("NOLVA_TEST_MYSQL_USER"),
                const std::string &password = env("NOLVA_TEST_MYSQL_PASSWORD")) {
    return "mysql://" + user + (password.empty() ? "" : ":" + password) + "@" + env("NOLVA_TEST_MYSQL_HOST") + ":" +
           env("NOLVA_TEST_MYSQL_PORT") + "/" + database;
}

class MysqlFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (env("NOLVA_TEST_MYSQL_URL").empty()) {
            skip_reason_ = "NOLVA_TEST_MYSQL_URL is not set (run under scripts/with-mariadb.sh)";
            return;
        }
        server_ = new Server;
        if (!server_->error().empty()) {
            skip_reason_ = "no MySQL/MariaDB server: " + server_->error();
            delete server_;
            server_ = nullptr;
            return;
        }
        prefix_ = "n" + std::to_string(::getpid()) + "_";
        server_->exec(replace_all(replace_all(mysql_fixture_sql, "@P@", prefix_), "@ESC@", "\x1b"));
    }
    static void TearDownTestSuite() {
        if (server_ == nullptr) return;
        std::string drop = "SET foreign_key_checks = 0;";
        for (const char *db : {"sales", "hr", "odd ``db'\"]]>", "other"}) {
            drop += "DROP DATABASE IF EXISTS `" + prefix_ + db + "`;";
        }
        server_->exec(drop);
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (server_ == nullptr) GTEST_SKIP() << skip_reason_;
        home_ = std::make_unique<TempDir>();
    }

    static Server &server() { return *server_; }
    static std::string db(const std::string &name) { return prefix_ + name; }
    // What nolva sees of the user's environment: an empty home (no
    // ~/.my.cnf) and no MYSQL_PWD, unless `extra` says otherwise.
    Env isolated(const Env &extra = {}) const {
        Env vars = {{"HOME", home_->path()}, {"MYSQL_PWD", ""}};
        for (const auto &var : extra) {
            auto it = std::find_if(vars.begin(), vars.end(), [&](const auto &v) { return v.first == var.first; });
            if (it != vars.end()) {
                it->second = var.second;
            } else {
                vars.push_back(var);
            }
        }
        return vars;
    }
    const TempDir &home() const { return *home_; }

    // The map of `source` with the given extra options.
    MapView map_of(const std::string &source, const std::vector<std::string> &extra = {}, const Env &vars = {}) {
        TempDir dir;
        std::vector<std::string> args = {"map", source, "-o", dir.file("map.svg")};
        args.insert(args.end(), extra.begin(), extra.end());
        Outcome run = run_nolva(args, isolated(vars));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        return MapView::parse(read_file(dir.file("map.svg")));
    }

    static Catalog read(const std::vector<std::string> &patterns) {
        ReadOptions options;
        options.schemas.include = patterns;
        return read_mysql_catalog(parse_mysql_source(url("")), options);
    }

private:
    static Server *server_;
    static std::string skip_reason_;
    static std::string prefix_;
    std::unique_ptr<TempDir> home_;
};

Server *MysqlFixture::server_ = nullptr;
std::string MysqlFixture::skip_reason_;
std::string MysqlFixture::prefix_;

// The relation `schema`.`name` of `c`; a missing one fails the test.
const Relation &relation(const Catalog &c, const std::string &schema, const std::string &name) {
    long i = c.find(schema, name);
    if (i < 0) throw std::runtime_error("no relation " + visible(schema + "." + name));
    return c.relations[static_cast<size_t>(i)];
}

TEST_F(MysqlFixture, ReaderKindsColumnsAndStatistics) {
    Catalog c = read({db("*")});
    struct Case {
        std::string schema, name;
        RelationKind kind;
    } kinds[] = {
        {db("sales"), "customers", RelationKind::table}, {db("sales"), "events", RelationKind::table},
        {db("sales"), "legacy", RelationKind::table},    {db("sales"), "big_orders", RelationKind::view},
        {db("hr"), "staff", RelationKind::view},         {db("hr"), "salaries", RelationKind::table},         {db("odd `db'\"]]>"), "we'ird \"tab`le\" ]]>", RelationKind::table},
        {db("odd `db'\"]]>"), "ctl\t\x1btab", RelationKind::table},
    };
    for (const auto &k : kinds) {
        EXPECT_EQ(relation(c, k.schema, k.name).kind, k.kind) << visible(k.name);
    }
    // The partitions of events are not tables of their own; a sequence is none.
    EXPECT_EQ(c.relations.size(), 15u);
    EXPECT_EQ(c.find(db("sales"), "order_numbers"), -1);

    const Relation &customers = relation(c, db("sales"), "customers");
    EXPECT_EQ(customers.comment, "People who buy");
    EXPECT_EQ(customers.row_estimate, 1000);
    EXPECT_GT(customers.size_bytes, 0);
    EXPECT_EQ(customers.index_count, 2u);
    ASSERT_EQ(customers.columns.size(), 4u);
    const Column &id = customers.columns[0], &region = customers.columns[2], &note = customers.columns[3];
    EXPECT_EQ(id.type, "bigint(20)");
    EXPECT_TRUE(id.primary_key);
    EXPECT_FALSE(id.nullable);
    EXPECT_EQ(id.distinct_count, 1000);
    EXPECT_EQ(region.type, "varchar(10)");
    EXPECT_TRUE(region.nullable);
    EXPECT_EQ(region.distinct_count, 5);
    EXPECT_NEAR(region.null_fraction, 0.25, 0.01);
    EXPECT_EQ(note.null_fraction, 1.0);
    EXPECT_EQ(note.distinct_count, -1);

    const Relation &orders = relation(c, db("sales"), "orders");
    EXPECT_EQ(orders.columns[3].type, "decimal(10,2) unsigned");
    EXPECT_EQ(orders.columns[4].type, "enum('new','paid')");
    EXPECT_TRUE(orders.columns[1].foreign_key);
    EXPECT_FALSE(orders.columns[1].nullable);
    EXPECT_EQ(orders.fk_count, 2u);

    const Relation &events = relation(c, db("sales"), "events");
    EXPECT_EQ(events.comment, "Partitioned by year");
    EXPECT_GT(events.row_estimate, 2000);  // an InnoDB estimate of 3000
    EXPECT_TRUE(events.columns[0].primary_key && events.columns[1].primary_key);

    const Relation &lines = relation(c, db("sales"), "order_lines");
    EXPECT_TRUE(lines.columns[0].primary_key && lines.columns[0].foreign_key);
    EXPECT_TRUE(lines.columns[1].primary_key);
    EXPECT_FALSE(lines.columns[2].primary_key);

    const Relation &view = relation(c, db("sales"), "big_orders");
    EXPECT_EQ(view.row_estimate, -1);
    EXPECT_EQ(view.size_bytes, -1);
    EXPECT_FALSE(view.has_comment);  // information_schema says "VIEW" there
    EXPECT_EQ(relation(c, db("sales"), "legacy").fk_count, 0u);
    EXPECT_EQ(relation(c, db("odd `db'\"]]>"), "we'ird \"tab`le\" ]]>").columns[2].name, "Grüße 表");
}

TEST_F(MysqlFixture, MapShowsNodesColumnsAndKinds) {
    MapView map = map_of(url(db("sales")));
    EXPECT_EQ(map.core_label, db("sales"));
    EXPECT_EQ(map.schemas.size(), 1u);
    EXPECT_EQ(map.nodes.size(), 8u);
    struct Case {
        const char *table, *type;
    } kinds[] = {{"customers", "table"}, {"events", "table"}, {"legacy", "table"}, {"big_orders", "view"}};
    for (const auto &k : kinds) {
        std::string node = db("sales") + "." + k.table;
        ASSERT_TRUE(map.nodes.count(node)) << node;
        EXPECT_EQ(map.nodes[node]["data-table-type"], k.type) << node;
    }
    Attrs &customers = map.nodes[db("sales") + ".customers"];
    EXPECT_EQ(customers["data-row-estimate"], "1000");
    EXPECT_EQ(customers["data-comment"], "People who buy");
    EXPECT_EQ(customers["data-index-count"], "2");
    auto columns = columns_of(customers);
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_EQ(columns[0].name, "id");
    EXPECT_EQ(columns[0].type, "bigint(20)");
    EXPECT_EQ(columns[0].flags, "PK|NOT NULL|distinct=1000|null=0.00");
    EXPECT_EQ(columns[2].flags, "NULL|distinct=5|null=0.25");
    auto orders = columns_of(map.nodes[db("sales") + ".orders"]);
    ASSERT_NE(column(orders, "customer_id"), nullptr);
    EXPECT_EQ(column(orders, "customer_id")->flags.rfind("FK|NOT NULL", 0), 0u);
    EXPECT_EQ(map.nodes[db("sales") + ".big_orders"]["data-row-estimate"], "-1");
    EXPECT_EQ(map.nodes[db("sales") + ".events"]["data-comment"], "Partitioned by year");
}

TEST_F(MysqlFixture, MapShowsEveryForeignKeyWithItsAction) {
    MapView map = map_of(url(db("sales")), {"--schema", db("*")});
    std::string sales = db("sales") + ".", hr = db("hr") + ".", odd = db("odd `db'\"]]>") + ".";
    struct Case {
        std::string from, to, columns, on_delete;
    } cases[] = {
        {sales + "orders", sales + "customers", "customer_id->id", "CASCADE"},
        {sales + "orders", sales + "coupons", "coupon->code", "SET NULL"},
        {sales + "order_lines", sales + "orders", "order_id->id", "CASCADE"},
        {sales + "line_notes", sales + "order_lines", "order_id,line_no->order_id,line_no", "RESTRICT"},
        {hr + "employees", hr + "departments", "department_id->id", "SET NULL"},
        {hr + "salaries", hr + "employees", "employee_id->id", "CASCADE"},
        {hr + "employees", hr + "employees", "manager_id->id", "RESTRICT"},  // a key to its own table
        {hr + "employees", sales + "customers", "customer_id->id", "NO ACTION"},  // across databases
        // The escape character comes out as U+FFFD; XML reads the tab as a blank.
        {odd + "ctl \xEF\xBF\xBDtab", odd + "we'ird \"tab`le\" ]]>", "parent->id", "CASCADE"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(visible(c.from + " -> " + c.to));
        const Attrs *edge = map.edge(c.from, c.to);
        ASSERT_NE(edge, nullptr);
        EXPECT_EQ(edge->at("data-fk-columns"), c.columns);
        EXPECT_EQ(edge->at("data-on-delete"), c.on_delete);
        EXPECT_EQ(edge->at("data-fk-type"), "declared");
    }
    EXPECT_EQ(map.edges.size(), std::size(cases));
    EXPECT_EQ(map.nodes[hr + "employees"]["data-fk-count"], "3");
    Attrs &weird = map.nodes[odd + "we'ird \"tab`le\" ]]>"];
    EXPECT_EQ(weird["data-comment"], "it's </title>]]>");
    ASSERT_NE(column(columns_of(weird), "col ]]> \"x\" <y>"), nullptr);
}

TEST_F(MysqlFixture, DatabasesTheMapShows) {
    struct Case {
        std::vector<std::string> args;
        std::set<std::string> schemas;
    } cases[] = {
        {{}, {db("sales")}},
        {{"--schema", db("hr")}, {db("hr")}},
        {{"--schema", db("*"), "--exclude-schema", "*other", "--exclude-schema", "*db*"}, {db("sales"), db("hr")}},
        {{"--schema", db("odd `db'\"]]>")}, {db("odd `db'\"]]>")}},
        {{"--schema", "mysql", "--schema", db("hr")}, {"mysql", db("hr")}},  // a system database named exactly
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        MapView map = map_of(url(db("sales")), c.args);
        std::set<std::string> shown;
        for (const auto &[name, attrs] : map.schemas) shown.insert(name);
        EXPECT_EQ(shown, c.schemas);
    }
    // Neither --all-schemas nor a glob reaches the server's own databases.
    for (const auto &args : {std::vector<std::string>{"--all-schemas"}, std::vector<std::string>{"--schema", "*"}}) {
        MapView all = map_of(url(""), args);
        for (const char *name : {"sales", "hr", "other"}) EXPECT_TRUE(all.schemas.count(db(name))) << name;
        for (const char *system : {"mysql", "information_schema", "performance_schema", "sys"}) {
            EXPECT_FALSE(all.schemas.count(system)) << system;
        }
    }
}

TEST_F(MysqlFixture, MapOptions) {
    MapView inferred = map_of(url(db("sales")), {"--infer-fks"});
    const Attrs *guess = inferred.edge(db("sales") + ".legacy", db("sales") + ".customers");
    ASSERT_NE(guess, nullptr);  // MyISAM keeps no foreign keys: the name tells
    EXPECT_EQ(guess->at("data-fk-type"), "inferred");
    EXPECT_EQ(inferred.edge(db("sales") + ".orders", db("sales") + ".customers")->at("data-fk-type"), "declared");

    MapView counted = map_of(url(db("sales")), {"--count-rows", "--no-sizes"});
    EXPECT_EQ(counted.nodes[db("sales") + ".events"]["data-row-estimate"], "3000");
    EXPECT_EQ(counted.nodes[db("sales") + ".orders"]["data-row-estimate"], "0");
    EXPECT_EQ(counted.nodes[db("sales") + ".customers"]["data-size-bytes"], "-1");
    // Counting names each table in a statement: hostile names stay names.
    MapView odd = map_of(url(db("sales")), {"--count-rows", "--schema", db("odd*")});
    EXPECT_EQ(odd.nodes[db("odd `db'\"]]>") + ".we'ird \"tab`le\" ]]>"]["data-row-estimate"], "0");
}

TEST_F(MysqlFixture, WaysToGiveCredentials) {
    // A user whose name and password need escapes in a URI.
    std::string user = "u" + std::to_string(::getpid()) + "@x";
    std::string password = "p@ss:w/rd%? #";
    std::string encoded_user = replace_all(user, "@", "%40");
    std::string encoded = "p%40ss%3Aw%2Frd%25%3F%20%23";
    server().exec("DROP USER IF EXISTS '" + user + "'@'%';CREATE USER '" + user + "'@'%' IDENTIFIED BY '" +
                  password + "';GRANT SELECT, SHOW VIEW ON `" + db("hr") + "`.* TO '" + user + "'@'%'");
    write_file(home().file(".my.cnf"), "[client]\nuser=" + user + "\npassword=\"" + password + "\"\n");
    std::string host = env("NOLVA_TEST_MYSQL_HOST"), port = env("NOLVA_TEST_MYSQL_PORT");
    struct Case {
        const char *what;
        std::string source;
        Env vars;
    } cases[] = {
        {"percent-escaped user info", url(db("hr"), encoded_user, encoded), {{"HOME", "/nonexistent"}}},
        {"MYSQL_PWD", url(db("hr"), encoded_user, ""), {{"MYSQL_PWD", password}, {"HOME", "/nonexistent"}}},
        {"~/.my.cnf", "mariadb://" + host + ":" + port + "/" + db("hr"), {}},
        {"Unix socket", "mysql://" + encoded_user + ":" + encoded + "@localhost/" + db("hr") +
                            "?socket=" + env("NOLVA_TEST_MYSQL_SOCKET"), {{"HOME", "/nonexistent"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        MapView map = map_of(c.source, {}, c.vars);
        EXPECT_EQ(map.nodes.size(), 4u);  // a user with SELECT alone reads the whole map
    }
    server().exec("DROP USER '" + user + "'@'%'");
}

TEST_F(MysqlFixture, PasswordsNeverShown) {
    std::string password = env("NOLVA_TEST_MYSQL_PASSWORD");
    TempDir dir;
    Outcome ok = run_nolva({"map", url(db("sales")), "--html", "-v", "-o", dir.file("map.html")}, isolated());
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(read_file(dir.file("map.html")).find(password), std::string::npos);
    EXPECT_EQ(ok.err.find(password), std::string::npos);

    std::string wrong = "Wr0ng-Secret-" + std::to_string(::getpid());
    std::string user = env("NOLVA_TEST_MYSQL_USER");
    Outcome bad = run_nolva({"map", url(db("sales"), user, wrong), "-o", dir.file("bad.svg")}, isolated());
    EXPECT_EQ(bad.status, 1);
    std::string shown = "nolva: mysql://" + user + ":***@" + env("NOLVA_TEST_MYSQL_HOST") + ":" +
                        env("NOLVA_TEST_MYSQL_PORT") + "/" + db("sales") + ": Access denied";
    EXPECT_EQ(bad.err.rfind(shown, 0), 0u) << bad.err;
    EXPECT_EQ(bad.err.find(wrong), std::string::npos) << bad.err;
    EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
    EXPECT_FALSE(file_exists(dir.file("bad.svg")));

    // A database that does not exist: its name is shown, control characters escaped.
    Outcome missing = run_nolva({"map", url("nope%1B%5B31m"), "-o", dir.file("bad.svg")}, isolated());
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err.find('\x1b'), std::string::npos) << missing.err;
    EXPECT_NE(missing.err.find("/nope\\x1b[31m: Unknown database"), std::string::npos) << missing.err;
}

TEST(MysqlSourceUri, Parts) {
    struct Case {
        std::string uri;
        const char *user, *password;
        std::string host;
        uint32_t port;
        std::string database, socket, shown;
    } cases[] = {
        {"mysql://app:s3cret@db.example:3307/shop", "app", "s3cret", "db.example", 3307, "shop", "", "mysql://app:***@db.example:3307/shop"},
        {"mariadb://db/shop", nullptr, nullptr, "db", 0, "shop", "", "mariadb://db/shop"},
        {"mysql://a%40b:p%2F%3Aw@h/d%20b", "a@b", "p/:w", "h", 0, "d b", "", "mysql://a@b:***@h/d b"},
        {"mysql://u:p@ss@h/x", "u", "p@ss", "h", 0, "x", "", "mysql://u:***@h/x"},  // the last '@' ends it
        {"mysql://[::1]:3306/x", nullptr, nullptr, "::1", 3306, "x", "", "mysql://[::1]:3306/x"},
        {"mysql://me@localhost/x?socket=/run/my%20sql.sock", "me", nullptr, "localhost", 0, "x", "/run/my sql.sock",
         "mysql://me@localhost/x?socket=/run/my sql.sock"},
        {"mysql:///x?socket=/s", nullptr, nullptr, "", 0, "x", "/s", "mysql:///x?socket=/s"},
        {"mysql://u:pw@h", "u", "pw", "h", 0, "", "", "mysql://u:***@h"},
        {"mysql://h/a%0Ab", nullptr, nullptr, "h", 0, "a\nb", "", "mysql://h/a\\x0ab"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.uri);
        ASSERT_TRUE(is_mysql_source(c.uri));
        MysqlSource s = parse_mysql_source(c.uri);
        EXPECT_EQ(s.user.has_value(), c.user != nullptr);
        if (c.user && s.user) {
            EXPECT_EQ(*s.user, c.user);
        }
        EXPECT_EQ(s.password.has_value(), c.password != nullptr);
        if (c.password && s.password) {
            EXPECT_EQ(*s.password, c.password);
        }
        EXPECT_EQ(s.host, c.host);
        EXPECT_EQ(s.port, c.port);
        EXPECT_EQ(s.database, c.database);
        EXPECT_EQ(s.socket, c.socket);
        EXPECT_EQ(s.shown(), c.shown);
    }
    EXPECT_FALSE(is_mysql_source("postgresql://h/db"));
    EXPECT_FALSE(is_mysql_source("mysql.db"));
}

TEST(MysqlSourceUri, MalformedIsOneLineWithoutTheUri) {
    struct Case {
        std::string uri, message;
    } cases[] = {
        {"mysql://u:Secret-1@h:99999/x", "nolva: mysql URI: the port must be a number from 1 to 65535\n"},
        {"mysql://u:Secret-1@h:/x", "nolva: mysql URI: the port must be a number from 1 to 65535\n"},
        {"mysql://u:Secret-1@[::1/x", "nolva: mysql URI: unclosed '[' in the host\n"},
        {"mysql://u:Secret-1@h/x/y", "nolva: mysql URI: the path must be one database name\n"},
        {"mariadb://u:Secret-1@h/x?sslmode=Secret-1", "nolva: mariadb URI: unknown parameter 'sslmode' (known: socket)\n"},
        {"mysql://u:Secret-1@db/x?socket=/s", "nolva: mysql URI: 'socket' connects to the local server: leave out "
                                              "the host or write localhost\n"},
    };
    for (const auto &c : cases) {
        Outcome run = run_nolva({"map", c.uri});
        EXPECT_EQ(run.status, 1) << c.uri;
        EXPECT_EQ(run.err, c.message) << c.uri;
    }
}

TEST(MysqlSourceUri, UsageErrors) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"map", "mysql://u:Secret-1@h"}, "nolva: 'mysql://u:***@h' names no database\n"
                                         "nolva: hint: add one to the URI (.../DATABASE), or use --schema PATTERN or "
                                         "--all-schemas\n"},
        {{"map", "shop.db", "--all-schemas"}, "nolva: '--all-schemas' works with MySQL/MariaDB sources only\n"},
        {{"map", "mysql://h/x", "--attach", "a.db"}, "nolva: '--attach' works with SQLite sources only\n"},
    };
    for (const auto &c : cases) {
        Outcome run = run_nolva(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, c.message);
    }
}

TEST(MysqlConnection, UnreachableServersFailInOneLine) {
    // One port refuses; the other accepts the connection and never says a
    // word, like a hung server: the connect timeout ends the wait.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len);
    std::string silent = std::to_string(ntohs(addr.sin_port));
    TempDir dir;
    for (const std::string &source : {std::string("mysql://app:Refused-Secret@127.0.0.1:1/shop"),
                                      "mysql://app:Refused-Secret@127.0.0.1:" + silent + "/shop"}) {
        SCOPED_TRACE(source);
        Outcome run = run_nolva({"map", source, "-o", dir.file("map.svg")}, {{"HOME", dir.path()}});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.rfind("nolva: mysql://app:***@127.0.0.1:", 0), 0u) << run.err;
        EXPECT_EQ(run.err.find("Refused-Secret"), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_TRUE(dir.entries().empty());
    }
    ::close(listener);
}

}  // namespace
