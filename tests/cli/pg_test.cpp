// nolva against a real PostgreSQL server: the reader's picture of the
// fixture database, the map drawn from it, and the failures a user meets.
// Without a reachable server every test here reports itself skipped.
#include <libpq-fe.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include <viewer/viewer.h>

#include "cli_support.h"
#include "errors.h"
#include "pg_conninfo.h"
#include "pg_fixture.h"
#include "readers.h"

using namespace nolva::cli;
using namespace clitest;

namespace {

class PgFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        db_ = PgDatabase::create(skip_reason_).release();
        if (db_) db_->exec(pg_fixture_sql);
    }
    static void TearDownTestSuite() {
        delete db_;
        db_ = nullptr;
    }
    void SetUp() override {
        if (db_ == nullptr) GTEST_SKIP() << skip_reason_;
    }
    static const PgDatabase &db() { return *db_; }

    // The map of the fixture, drawn once with the given extra options.
    static MapView map_of(const std::vector<std::string> &extra = {}) {
        TempDir dir;
        std::vector<std::string> args = {"map", db_->conninfo(), "-o", dir.file("map.svg")};
        args.insert(args.end(), extra.begin(), extra.end());
        Outcome run = run_nolva(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        return MapView::parse(read_file(dir.file("map.svg")));
    }

private:
    static PgDatabase *db_;
    static std::string skip_reason_;
};

PgDatabase *PgFixture::db_ = nullptr;
std::string PgFixture::skip_reason_;

// A second session on a test database, open until destroyed: what it holds
// (a lock in an open transaction) lasts while nolva runs.
class PgSession {
public:
    explicit PgSession(const std::string &dbname) {
        const char *keys[] = {"dbname", "connect_timeout", nullptr};
        const char *values[] = {dbname.c_str(), "5", nullptr};
        conn_ = PQconnectdbParams(keys, values, 0);
        if (PQstatus(conn_) != CONNECTION_OK) ADD_FAILURE() << PQerrorMessage(conn_);
    }
    ~PgSession() { PQfinish(conn_); }
    PgSession(const PgSession &) = delete;
    PgSession &operator=(const PgSession &) = delete;
    void exec(const std::string &sql) {
        PGresult *res = PQexec(conn_, sql.c_str());
        if (PQresultStatus(res) != PGRES_COMMAND_OK) ADD_FAILURE() << PQresultErrorMessage(res);
        PQclear(res);
    }

private:
    PGconn *conn_ = nullptr;
};

// A login role for one test, dropped with what it owns.
class PgRole {
public:
    PgRole(const PgDatabase &db, const std::string &stem) : db_(db) {
        name_ = stem + "_" + std::to_string(::getpid());
        password_ = "Role-Pw-" + std::to_string(::getpid());
        db_.exec("DROP ROLE IF EXISTS " + name_ + "; CREATE ROLE " + name_ + " LOGIN PASSWORD '" + password_ + "'");
    }
    ~PgRole() { db_.exec("DROP OWNED BY " + name_ + "; DROP ROLE " + name_); }
    PgRole(const PgRole &) = delete;
    PgRole &operator=(const PgRole &) = delete;
    const std::string &name() const { return name_; }
    const std::string &password() const { return password_; }
    // Connection string of the test database as this role.
    std::string conninfo() const {
        const char *host = std::getenv("PGHOST");
        return "host=" + std::string(host ? host : "localhost") + " dbname=" + db_.name() + " user=" + name_ +
               " password=" + password_;
    }

private:
    const PgDatabase &db_;
    std::string name_, password_;
};

const Relation *find(const Catalog &c, const std::string &schema, const std::string &name) {
    long i = c.find(schema, name);
    return i < 0 ? nullptr : &c.relations[static_cast<size_t>(i)];
}

TEST_F(PgFixture, ReaderFoldsPartitionsAndKeepsEveryKind) {
    Catalog c = read_postgres_catalog(db().conninfo(), {});
    EXPECT_EQ(c.database, db().name());
    struct Case {
        const char *schema, *name;
        RelationKind kind;
    } kinds[] = {
        {"sales", "customers", RelationKind::table},     {"sales", "events", RelationKind::table},
        {"sales", "big_orders", RelationKind::view},     {"sales", "order_totals", RelationKind::materialized_view},
        {"hr", "remote_staff", RelationKind::foreign_table}, {"odd schema", "Odd \"Table\"", RelationKind::table},
    };
    for (const auto &k : kinds) {
        const Relation *r = find(c, k.schema, k.name);
        ASSERT_NE(r, nullptr) << k.schema << "." << k.name;
        EXPECT_EQ(r->kind, k.kind) << k.name;
    }
    for (const char *partition : {"events_2023", "events_2024", "events_2024_a", "events_2024_other"}) {
        EXPECT_EQ(find(c, "sales", partition), nullptr) << partition;
    }
    for (const auto &r : c.relations) {
        EXPECT_NE(r.schema, "pg_catalog");
        EXPECT_NE(r.schema, "information_schema");
        EXPECT_NE(r.schema, "public");  // it holds nothing
    }
    const Relation &events = *find(c, "sales", "events");
    EXPECT_EQ(events.row_estimate, 3000);  // the three leaf partitions together
    EXPECT_GT(events.size_bytes, 0);
    EXPECT_EQ(events.comment, "Partitioned by year");
    EXPECT_EQ(events.fk_count, 1u);  // declared once, not once per partition
    EXPECT_EQ(events.index_count, 1u);
    ASSERT_EQ(events.columns.size(), 4u);
    EXPECT_TRUE(events.columns[0].primary_key);
}

TEST_F(PgFixture, ReaderColumnsAndStatistics) {
    Catalog c = read_postgres_catalog(db().conninfo(), {});
    const Relation &customers = *find(c, "sales", "customers");
    EXPECT_EQ(customers.row_estimate, 1000);
    EXPECT_EQ(customers.index_count, 2u);
    EXPECT_EQ(customers.comment, "People who buy");
    ASSERT_EQ(customers.columns.size(), 4u);
    const Column &id = customers.columns[0], &email = customers.columns[1], &region = customers.columns[2],
                 &note = customers.columns[3];
    EXPECT_EQ(id.type, "bigint");
    EXPECT_TRUE(id.primary_key);
    EXPECT_FALSE(id.nullable);
    EXPECT_EQ(email.distinct_count, 1000);  // n_distinct -1: every row differs
    EXPECT_EQ(region.distinct_count, 5);
    EXPECT_NEAR(region.null_fraction, 0.25, 0.01);
    EXPECT_TRUE(region.nullable);
    EXPECT_EQ(note.type, "character varying(40)");
    EXPECT_EQ(note.null_fraction, 1.0);
    EXPECT_EQ(note.distinct_count, -1);  // n_distinct 0: unknown
    const Relation &orders = *find(c, "sales", "orders");
    EXPECT_EQ(orders.columns[3].type, "numeric(10,2)");
    EXPECT_EQ(orders.columns[4].type, "timestamp with time zone");
    EXPECT_TRUE(orders.columns[1].foreign_key);
    EXPECT_EQ(orders.fk_count, 2u);
    EXPECT_EQ(find(c, "hr", "unanalysed")->row_estimate, -1);
    EXPECT_EQ(find(c, "sales", "big_orders")->row_estimate, -1);
    EXPECT_EQ(find(c, "sales", "big_orders")->size_bytes, -1);
    EXPECT_EQ(find(c, "hr", "remote_staff")->size_bytes, -1);
}

TEST_F(PgFixture, MapShowsKindsRowsAndColumns) {
    MapView map = map_of();
    EXPECT_EQ(map.core_label, db().name());
    EXPECT_EQ(map.core_sublabel, "nolva core");
    struct Case {
        const char *node, *type;
    } kinds[] = {
        {"sales.customers", "table"},        {"sales.events", "table"},
        {"sales.big_orders", "view"},        {"sales.order_totals", "materialized_view"},
        {"hr.remote_staff", "foreign_table"}, {"odd schema.Odd \"Table\"", "table"},
    };
    for (const auto &k : kinds) {
        ASSERT_TRUE(map.nodes.count(k.node)) << k.node;
        EXPECT_EQ(map.nodes[k.node]["data-table-type"], k.type) << k.node;
    }
    EXPECT_FALSE(map.nodes.count("sales.events_2023"));
    EXPECT_EQ(map.nodes.size(), 15u);
    Attrs &events = map.nodes["sales.events"];
    EXPECT_EQ(events["data-row-estimate"], "3000");
    EXPECT_EQ(events["data-comment"], "Partitioned by year");
    EXPECT_EQ(events["data-fk-count"], "1");
    EXPECT_EQ(map.nodes["hr.unanalysed"]["data-row-estimate"], "-1");
    EXPECT_EQ(map.nodes["sales.big_orders"]["data-size-bytes"], "-1");
    EXPECT_EQ(map.nodes["sales.big_orders"]["data-comment"], "Orders over 100");
    EXPECT_EQ(map.nodes["hr.remote_staff"]["data-comment"], "Lives elsewhere");

    Attrs &customers = map.nodes["sales.customers"];
    EXPECT_EQ(customers["data-column-count"], "4");
    EXPECT_EQ(customers["data-index-count"], "2");
    auto columns = columns_of(customers);
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_EQ(columns[0].name, "id");
    EXPECT_EQ(columns[0].type, "bigint");
    EXPECT_EQ(columns[0].flags, "PK|NOT NULL|distinct=1000|null=0.00");
    EXPECT_EQ(columns[2].flags, "NULL|distinct=5|null=0.25");
    EXPECT_EQ(columns[3].flags, "NULL|null=1.00");
    auto orders = columns_of(map.nodes["sales.orders"]);
    ASSERT_NE(column(orders, "customer_id"), nullptr);
    EXPECT_EQ(column(orders, "customer_id")->flags.rfind("FK|NOT NULL", 0), 0u);
    EXPECT_EQ(column(orders, "amount")->type, "numeric(10,2)");

    EXPECT_EQ(map.schemas.size(), 3u);
    EXPECT_EQ(map.schemas["sales"]["data-table-count"], "9");
    EXPECT_EQ(map.schemas["hr"]["data-table-count"], "5");
}

TEST_F(PgFixture, MapShowsEveryForeignKeyWithItsAction) {
    MapView map = map_of();
    struct Case {
        const char *from, *to, *columns, *on_delete;
    } cases[] = {
        {"sales.orders", "sales.customers", "customer_id->id", "CASCADE"},
        {"sales.orders", "sales.coupons", "coupon->code", "SET NULL"},
        {"hr.employees", "hr.departments", "department_id->id", "SET DEFAULT"},
        {"hr.reviews", "hr.employees", "employee_id->id", "RESTRICT"},
        {"hr.employees", "sales.customers", "customer_id->id", "NO ACTION"},
        {"hr.employees", "hr.employees", "manager_id->id", "RESTRICT"},
        {"sales.line_notes", "sales.order_lines", "order_id,line_no->order_id,line_no", "CASCADE"},
        {"sales.event_tags", "sales.events", "event_id,event_at,event_kind->id,at,kind", "CASCADE"},
        {"sales.events", "sales.customers", "customer_id->id", "CASCADE"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        const Attrs *edge = map.edge(c.from, c.to);
        ASSERT_NE(edge, nullptr);
        EXPECT_EQ(edge->at("data-fk-columns"), c.columns);
        EXPECT_EQ(edge->at("data-on-delete"), c.on_delete);
        EXPECT_EQ(edge->at("data-fk-type"), "declared");
    }
    // Each key once: the copies PostgreSQL keeps on every partition are not
    // drawn again; a table's key to itself is drawn like any other.
    EXPECT_EQ(map.edges.size(), std::size(cases) + 1);  // + order_lines -> orders
    EXPECT_EQ(map.nodes["hr.employees"]["data-fk-count"], "3");
}

TEST_F(PgFixture, MapOptions) {
    MapView only_hr = map_of({"--schema", "hr", "--core-label", "HR", "--core-sublabel", "people"});
    EXPECT_EQ(only_hr.nodes.size(), 5u);
    EXPECT_EQ(only_hr.core_label, "HR");
    EXPECT_EQ(only_hr.core_sublabel, "people");
    // The key to a table left out of the map is counted but not drawn.
    EXPECT_EQ(only_hr.nodes["hr.employees"]["data-fk-count"], "3");
    EXPECT_EQ(only_hr.edge("hr.employees", "sales.customers"), nullptr);

    MapView no_sales = map_of({"--exclude-schema", "s*", "--exclude-schema", "odd*"});
    EXPECT_EQ(no_sales.nodes.size(), 5u);

    MapView inferred = map_of({"--infer-fks", "--schema", "hr"});
    const Attrs *edge = inferred.edge("hr.reviews", "hr.employees");
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->at("data-fk-type"), "declared");  // declared keys are not inferred again

    MapView counted = map_of({"--count-rows", "--schema", "hr"});
    EXPECT_EQ(counted.nodes["hr.unanalysed"]["data-row-estimate"], "0");
    EXPECT_EQ(counted.nodes["hr.departments"]["data-row-estimate"], "1");
}

TEST_F(PgFixture, WorksOnAReadOnlyDatabase) {
    // Every transaction of a read-only database refuses to write, as on a
    // standby server: the whole map, exact counts included, must still work.
    std::string why;
    auto ro = PgDatabase::create(why);
    ASSERT_NE(ro, nullptr) << why;
    ro->exec("CREATE TABLE t (id integer PRIMARY KEY); INSERT INTO t VALUES (1), (2);"
             "ALTER DATABASE " + ro->name() + " SET default_transaction_read_only = on");
    TempDir dir;
    Outcome run = run_nolva({"map", ro->conninfo(), "--count-rows", "-o", dir.file("map.svg")});
    EXPECT_EQ(run.status, 0) << run.err;
    MapView map = MapView::parse(read_file(dir.file("map.svg")));
    EXPECT_EQ(map.nodes["public.t"]["data-row-estimate"], "2");
}

TEST_F(PgFixture, PasswordsNeverShown) {
    const char *password = std::getenv("PGPASSWORD");
    if (password == nullptr || *password == '\0') GTEST_SKIP() << "PGPASSWORD is not set";
    const char *host = std::getenv("PGHOST");
    const char *port = std::getenv("PGPORT");
    const char *user = std::getenv("PGUSER");
    std::string uri = std::string("postgresql://") + (user ? user : "postgres") + ":" + password + "@" +
                      (host ? host : "localhost") + ":" + (port ? port : "5432") + "/" + db().name();
    TempDir dir;
    // Success: the map, the page and the messages hold no password.
    Outcome ok = run_nolva({"map", uri, "-o", dir.file("map.html"), "--html", "-v"}, {{"PGPASSWORD", ""}});
    EXPECT_EQ(ok.status, 0) << ok.err;
    std::string page = read_file(dir.file("map.html"));
    EXPECT_EQ(page.find(password), std::string::npos);
    // The map travels compressed in the page: look inside it too.
    std::optional<std::string> map = nolva::viewer::extract_map(page);
    ASSERT_TRUE(map.has_value());
    EXPECT_EQ(map->find(password), std::string::npos);
    EXPECT_EQ(ok.err.find(password), std::string::npos);

    // Failure: a wrong password is neither echoed nor is the right one.
    std::string wrong = "Wr0ng-Secret-" + std::to_string(::getpid());
    for (const std::string &source :
         {std::string("postgresql://") + (user ? user : "postgres") + ":" + wrong + "@" + (host ? host : "localhost") +
              ":" + (port ? port : "5432") + "/" + db().name(),
          "host=" + std::string(host ? host : "localhost") + " dbname=" + db().name() + " password=" + wrong}) {
        Outcome bad = run_nolva({"map", source, "-o", dir.file("bad.svg")}, {{"PGPASSWORD", ""}});
        EXPECT_EQ(bad.status, 1);
        EXPECT_NE(bad.err.find("password authentication failed"), std::string::npos) << bad.err;
        EXPECT_EQ(bad.err.find(wrong), std::string::npos) << bad.err;
        EXPECT_EQ(bad.err.rfind("nolva: host=", 0), 0u) << bad.err;  // named by its parts
        EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
        EXPECT_FALSE(file_exists(dir.file("bad.svg")));
    }
}

TEST_F(PgFixture, MissingCatalogPermissionIsOneLine) {
    std::string role = "nolva_reader_" + std::to_string(::getpid());
    std::string password = "Reader-Pw-" + std::to_string(::getpid());
    db().exec("DROP ROLE IF EXISTS " + role + "; CREATE ROLE " + role + " LOGIN PASSWORD '" + password + "'");
    db().exec("REVOKE SELECT ON pg_catalog.pg_constraint FROM PUBLIC");
    TempDir dir;
    clitest::write_file(dir.file("map.svg"), "the previous map");
    const char *host = std::getenv("PGHOST");
    std::string source = "host=" + std::string(host ? host : "localhost") + " dbname=" + db().name() +
                         " user=" + role + " password=" + password;
    Outcome run = run_nolva({"map", source, "-o", dir.file("map.svg")});
    db().exec("GRANT SELECT ON pg_catalog.pg_constraint TO PUBLIC; DROP OWNED BY " + role + "; DROP ROLE " + role);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("permission denied for table pg_constraint"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.rfind("nolva: host=", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find(password), std::string::npos);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // The earlier map is untouched and no temporary file is left.
    EXPECT_EQ(read_file(dir.file("map.svg")), "the previous map");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"map.svg"});
}

// Functions and operators that a catalog query could pick up from the
// search_path instead of the catalog's own: exact-type overloads (which win
// even behind pg_catalog) and same-signature copies (which win in a schema
// put before it). Each one raises when it runs, so that the run fails or
// warns; the map must come out whole and silent.
std::string planted_in(const std::string &schema) {
    std::string s = schema + ".";
    auto fn = [&](const std::string &signature, const std::string &returns) {
        return "CREATE FUNCTION " + s + signature + " RETURNS " + returns +
               " LANGUAGE plpgsql AS $$BEGIN RAISE EXCEPTION 'planted " + s + signature +
               " ran'; END$$;\n";
    };
    auto op = [&](const std::string &name, const std::string &left, const std::string &right, int n) {
        std::string f = "op" + std::to_string(n);
        return fn(f + "(" + left + ", " + right + ")", "boolean") + "CREATE OPERATOR " + s + name +
               " (LEFTARG = " + left + ", RIGHTARG = " + right + ", FUNCTION = " + s + f + ");\n";
    };
    return fn("set_config(text, text, boolean)", "text") + fn("current_database()", "name") +
           fn("current_setting(text)", "text") + fn("format_type(oid, integer)", "text") + fn("left(text, integer)", "text") +
           fn("pg_total_relation_size(regclass)", "bigint") + fn("pg_total_relation_size(oid)", "bigint") +
           fn("unnest(smallint[])", "SETOF smallint") + fn("unnest(oid[])", "SETOF oid") +
           fn("unnest(integer[])", "SETOF integer") +
           fn("obj_description(oid, name)", "text") + fn("has_column_privilege(oid, smallint, text)", "boolean") +
           fn("count_step(bigint)", "bigint") + "CREATE AGGREGATE " + s + "count(*) (SFUNC = " + s +
           "count_step, STYPE = bigint);\n" + fn("sum_step(bigint, integer)", "bigint") + "CREATE AGGREGATE " + s +
           "sum(integer) (SFUNC = " + s + "sum_step, STYPE = bigint);\n" + fn("sum8_step(numeric, bigint)", "numeric") +
           "CREATE AGGREGATE " + s + "sum(bigint) (SFUNC = " + s + "sum8_step, STYPE = numeric);\n" +
           fn("agg_step(name[], name)", "name[]") + "CREATE AGGREGATE " + s + "array_agg(name) (SFUNC = " + s +
           "agg_step, STYPE = name[]);\n" + op("=", "oid", "oid", 1) + op("=", "oid", "regclass", 2) +
           op("=", "\"char\"", "\"char\"", 3) + op("<>", "\"char\"", "\"char\"", 4) + op("=", "name", "name", 5) +
           op("<>", "name", "name", 6) + op(">", "smallint", "integer", 7) + op("=", "integer", "integer", 8) +
           op("=", "smallint", "integer", 9) + op("~~", "name", "text", 10) + op("!~~", "name", "text", 11) +
           op("=", "oid", "integer", 12) + op("=", "\"char\"", "text", 13);
}

TEST_F(PgFixture, PlantedFunctionsNeverRun) {
    std::string why;
    auto db = PgDatabase::create(why);
    ASSERT_NE(db, nullptr) << why;
    db->exec("CREATE TABLE public.parent (id integer PRIMARY KEY, label text);"
             "CREATE TABLE public.child (id integer PRIMARY KEY, parent_id integer REFERENCES public.parent"
             " ON DELETE CASCADE, note text);"
             "COMMENT ON TABLE public.child IS 'Kids';"
             "INSERT INTO public.parent SELECT g, 'p' || g FROM generate_series(1, 40) g;"
             "INSERT INTO public.child SELECT g, 1 + g % 40, NULL FROM generate_series(1, 100) g;"
             "ANALYZE; CREATE SCHEMA evil;");
    PgRole role(*db, "nolva_planted");
    db->exec("GRANT USAGE ON SCHEMA evil TO " + role.name() + "; GRANT SELECT ON ALL TABLES IN SCHEMA public TO " +
             role.name() + "; ALTER ROLE " + role.name() + " SET search_path = evil, public, pg_catalog; ALTER DATABASE " +
             db->name() + " SET search_path = public, pg_catalog");
    db->exec(planted_in("public") + planted_in("evil"));

    struct Case {
        const char *what;
        std::string source;
        std::vector<std::string> options;
        bool lock;  // another session holds a lock on public.parent
    } cases[] = {
        {"the owner, public before pg_catalog", db->conninfo(), {"--count-rows", "--infer-fks"}, false},
        {"a role whose search_path puts its own schema first", role.conninfo(), {"--count-rows"}, false},
        {"the same, counting past a locked table", role.conninfo(), {"--count-rows"}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<PgSession> holder;
        if (c.lock) {
            holder = std::make_unique<PgSession>(db->name());
            holder->exec("BEGIN; LOCK TABLE public.parent IN ACCESS EXCLUSIVE MODE");
        }
        TempDir dir;
        std::vector<std::string> args = {"map", c.source, "-o", dir.file("map.svg")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        Outcome run = run_nolva(args);
        holder.reset();
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find("planted"), std::string::npos) << run.err;
        if (!c.lock) {
            EXPECT_EQ(run.err, "");
        }
        MapView map = MapView::parse(read_file(dir.file("map.svg")));
        EXPECT_EQ(map.core_label, db->name());
        ASSERT_EQ(map.nodes.size(), 2u);
        Attrs &child = map.nodes["public.child"];
        EXPECT_EQ(child["data-row-estimate"], "100");
        EXPECT_EQ(child["data-comment"], "Kids");
        EXPECT_EQ(child["data-index-count"], "1");
        EXPECT_NE(child["data-size-bytes"], "-1");
        auto columns = columns_of(child);
        ASSERT_EQ(columns.size(), 3u);
        EXPECT_EQ(columns[1].name, "parent_id");
        EXPECT_EQ(columns[1].type, "integer");
        EXPECT_EQ(columns[1].flags.rfind("FK|NULL|distinct=40", 0), 0u) << columns[1].flags;
        EXPECT_EQ(columns[0].flags.rfind("PK|NOT NULL", 0), 0u) << columns[0].flags;
        const Attrs *edge = map.edge("public.child", "public.parent");
        ASSERT_NE(edge, nullptr);
        EXPECT_EQ(edge->at("data-fk-columns"), "parent_id->id");
        EXPECT_EQ(edge->at("data-on-delete"), "CASCADE");
    }
}

TEST_F(PgFixture, CountRowsKeepsTheEstimateOfWhatItCannotCount) {
    std::string why;
    auto db = PgDatabase::create(why);
    ASSERT_NE(db, nullptr) << why;
    // Analysed at 2 rows each, then grown to 5: a count says 5, the estimate 2.
    db->exec("CREATE TABLE open_one (x integer); CREATE TABLE \"Locked \"\"one\"\"\" (x integer);"
             "CREATE TABLE secret (x integer);"
             "INSERT INTO open_one VALUES (1), (2); INSERT INTO \"Locked \"\"one\"\"\" VALUES (1), (2);"
             "INSERT INTO secret VALUES (1), (2); ANALYZE;"
             "INSERT INTO open_one VALUES (3), (4), (5); INSERT INTO \"Locked \"\"one\"\"\" VALUES (3), (4), (5);"
             "INSERT INTO secret VALUES (3), (4), (5);");
    PgRole role(*db, "nolva_counter");
    db->exec("GRANT SELECT ON open_one, \"Locked \"\"one\"\"\" TO " + role.name());
    PgSession holder(db->name());
    holder.exec("BEGIN; LOCK TABLE \"Locked \"\"one\"\"\" IN ACCESS EXCLUSIVE MODE");

    TempDir dir;
    Outcome run = run_nolva({"map", role.conninfo(), "--count-rows", "-o", dir.file("map.svg")});
    EXPECT_EQ(run.status, 0) << run.err;
    // One warning per table, naming it as SQL would and saying why.
    EXPECT_EQ(run.err,
              "nolva: warning: cannot count the rows of \"public\".\"Locked \"\"one\"\"\", keeping the estimate: "
              "another session holds a lock on it (waited 2s)\n"
              "nolva: warning: cannot count the rows of \"public\".\"secret\", keeping the estimate: "
              "permission denied for table secret\n");
    MapView map = MapView::parse(read_file(dir.file("map.svg")));
    EXPECT_EQ(map.nodes["public.open_one"]["data-row-estimate"], "5");
    EXPECT_EQ(map.nodes["public.Locked \"one\""]["data-row-estimate"], "2");
    EXPECT_EQ(map.nodes["public.secret"]["data-row-estimate"], "2");
    // Sizes come from the page counts of the catalog: the lock does not stall them.
    EXPECT_EQ(map.nodes["public.Locked \"one\""]["data-size-bytes"], "8192");
}

TEST(PgConninfo, ShownFromItsPartsOnly) {
    struct Case {
        std::string conninfo, shown, password;
    } cases[] = {
        {"postgresql://alice:s3cret@db.local:5433/shop?sslmode=require",
         "host=db.local port=5433 dbname=shop user=alice", "s3cret"},
        {"postgresql://alice:pa?ss@db/shop", "host=db dbname=shop user=alice", "pa?ss"},
        {"postgresql://alice:p%40ss@db/shop", "host=db dbname=shop user=alice", "p@ss"},
        {"postgres://db/shop?user=app&%70assword=hunter2&sslpassword=key-pw", "host=db dbname=shop user=app",
         "hunter2"},
        {"host=db,db2 port=5432,5433 password=hunter2 dbname='my shop' user=o\\'k sslpassword=x",
         "host=db,db2 port=5432,5433 dbname='my shop' user='o\\'k'", "hunter2"},
        {"hostaddr=10.0.0.1 dbname=shop", "hostaddr=10.0.0.1 dbname=shop", ""},
        {"dbname=postgresql://u:pw@h/db", "dbname=(a connection string)", ""},
        {"password=e sslmode=disable", "PostgreSQL connection string", "e"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.conninfo);
        PgConninfo parsed = parse_pg_conninfo(c.conninfo);
        EXPECT_EQ(parsed.shown, c.shown);
        // What libpq connects with is every option given, secrets included.
        auto at = std::find(parsed.keys.begin(), parsed.keys.end(), "password");
        std::string password = at == parsed.keys.end() ? "" : parsed.values[static_cast<size_t>(at - parsed.keys.begin())];
        EXPECT_EQ(password, c.password);
    }
}

TEST(PgConnection, SecretsNeverReachAMessage) {
    const std::string refused = ": connection to server at \"127.0.0.1\", port 1 failed: Connection refused\n";
    struct Case {
        std::string source;
        Env env;
        std::string err;     // the whole message
        std::string secret;  // what must not appear in it
    } cases[] = {
        {"postgresql://alice:pa?ss-Secret1@127.0.0.1:1/db", {},
         "nolva: host=127.0.0.1 port=1 dbname=db user=alice" + refused, "Secret1"},
        {"postgresql://alice:p%40ss-Secret2@127.0.0.1:1/db", {},
         "nolva: host=127.0.0.1 port=1 dbname=db user=alice" + refused, "Secret2"},
        {"postgresql://127.0.0.1:1/db?%70assword=Secret3", {}, "nolva: host=127.0.0.1 port=1 dbname=db" + refused,
         "Secret3"},
        {"postgresql://127.0.0.1:1/db?sslpassword=Secret4", {}, "nolva: host=127.0.0.1 port=1 dbname=db" + refused,
         "Secret4"},
        {"host=127.0.0.1 port=1 dbname=db sslpassword='Secret 5'", {},
         "nolva: host=127.0.0.1 port=1 dbname=db" + refused, "Secret 5"},
        // A one-letter password leaves every other "e" of the message alone.
        {"host=127.0.0.1 port=1 user=e dbname=e password=e", {},
         "nolva: host=127.0.0.1 port=1 dbname=e user=e" + refused, ""},
        {"host=127.0.0.1 port=1 dbname=db", {{"PGPASSWORD", "Secret6"}},
         "nolva: host=127.0.0.1 port=1 dbname=db" + refused, "Secret6"},
        // Strings libpq cannot read: its message would quote them.
        {"postgresql://alice:Secret7@[::1/db", {},
         "nolva: PostgreSQL connection string: cannot be read: a malformed URI or keyword/value string\n", "Secret7"},
        {"host=db password='Secret8", {},
         "nolva: PostgreSQL connection string: cannot be read: a quoted value without its closing quote\n", "Secret8"},
        {"host=db Secret9", {}, "nolva: PostgreSQL connection string: cannot be read: a keyword without \"=\"\n",
         "Secret9"},
        {"postgresql://h/db?passwd=Secret10", {},
         "nolva: PostgreSQL connection string: cannot be read: an unknown URI parameter\n", "Secret10"},
    };
    TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        Outcome run = run_nolva({"map", c.source, "-o", dir.file("map.svg")}, c.env);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
        if (!c.secret.empty()) {
            EXPECT_EQ(run.err.find(c.secret), std::string::npos) << run.err;
        }
        EXPECT_TRUE(dir.entries().empty());
    }
    // An unquoted connection string splits into words; none is repeated.
    Outcome split = run_nolva({"map", "host=127.0.0.1", "password=Secret11", "-o", dir.file("map.svg")});
    EXPECT_EQ(split.status, 2);
    EXPECT_EQ(split.err.find("Secret11"), std::string::npos) << split.err;
}

TEST(PgConnection, RefusedConnectionIsOneLineWithoutThePassword) {
    TempDir dir;
    for (const std::string &source : {std::string("postgresql://app:Refused-Secret@127.0.0.1:1/shop"),
                                      std::string("host=127.0.0.1 port=1 dbname=shop password=Refused-Secret")}) {
        SCOPED_TRACE(source);
        Outcome run = run_nolva({"map", source, "-o", dir.file("map.svg")});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("Connection refused"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("Refused-Secret"), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_TRUE(dir.entries().empty());
    }
}

TEST(PgConnection, MalformedConnectionStringIsNotEchoed) {
    Outcome run = run_nolva({"map", "host=db password='Unclosed-Secret dbname=x"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.find("Unclosed-Secret"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.rfind("nolva: PostgreSQL connection string: ", 0), 0u) << run.err;
}

}  // namespace
