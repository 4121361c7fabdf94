// SQL files in the PostgreSQL dialect, read without a server: the catalog
// that statements build in order, the types spelled as the live reader
// shows them, and what is counted as left aside.
#include <gtest/gtest.h>

#include "sql_scripts.h"

using namespace nolva::cli;

namespace {

// Reads one script in the PostgreSQL dialect as a single in-memory source. The summary is always
// filled locally and copied to `summary_out` only when the caller passes one, so tests that check
// no counts can leave it out.
Catalog read_pg(const std::string &sql, SqlSummary *summary_out = nullptr, const ReadOptions &read = {}) {
    SqlSummary summary;
    SqlOptions options;
    options.dialect = SqlDialect::postgresql;
    Catalog c = read_sql_catalog({{"t.sql", "t.sql", sql}}, options, read, summary);
    if (summary_out) *summary_out = summary;
    return c;
}

// Returns null when `find` reports a negative index, so a test can `ASSERT_NE` on the result. The
// SQLite reader tests use a version that throws instead.
const Relation *rel(const Catalog &c, const std::string &schema, const std::string &name) {
    long i = c.find(schema, name);
    return i < 0 ? nullptr : &c.relations[static_cast<size_t>(i)];
}

// Joins schema and name with a bare dot and no quoting: schema `Odd "S"` with table `T.1` gives
// `Odd "S".T.1`, which is the form the expected lists below use.
std::string id(const Relation &r) { return r.schema + "." + r.name; }

// Linear scan returning the first key whose endpoints match; `from` and `to` are indexes into
// `relations`. If two keys joined the same pair, only the first would be checked.
const ForeignKey *fk(const Catalog &c, const std::string &from, const std::string &to) {
    for (const auto &k : c.foreign_keys) {
        if (id(c.relations[k.from]) == from && id(c.relations[k.to]) == to) return &k;
    }
    return nullptr;
}

TEST(SqlPostgres, TypesAreSpelledAsTheServerFormatsThem) {
    struct Case {
        const char *declared, *shown;
    } cases[] = {
        {"int", "integer"},
        {"int4", "integer"},
        {"INTEGER", "integer"},
        {"bigint", "bigint"},
        {"smallint", "smallint"},
        {"real", "real"},
        {"float", "double precision"},
        {"double precision", "double precision"},
        {"boolean", "boolean"},
        {"bool", "boolean"},
        {"varchar(40)", "character varying(40)"},
        {"character varying", "character varying"},
        {"char(3)", "character(3)"},
        {"character", "character(1)"},
        {"numeric(10,2)", "numeric(10,2)"},
        {"numeric(10)", "numeric(10,0)"},
        {"decimal", "numeric"},
        {"timestamp", "timestamp without time zone"},
        {"timestamptz", "timestamp with time zone"},
        {"timestamp(3) with time zone", "timestamp(3) with time zone"},
        {"time", "time without time zone"},
        {"interval", "interval"},
        {"bit(3)", "bit(3)"},
        {"bit varying(5)", "bit varying(5)"},
        {"text", "text"},
        {"text[]", "text[]"},
        {"int[][]", "integer[]"},
        {"varchar(4)[]", "character varying(4)[]"},
        {"\"char\"", "\"char\""},
        {"jsonb", "jsonb"},
        {"public.mood", "public.mood"},
        {"mood", "public.mood"},
        {"plain_unknown", "plain_unknown"},
        {"sales.mood", "sales.mood"},
        {"\"Odd\".\"T y\"", "\"Odd\".\"T y\""},
        {"serial", "integer"},
        {"bigserial", "bigint"},
    };
    // The enum is created first so that the unqualified `mood` resolves to `public.mood`, while
    // `plain_unknown` has no such type and keeps its spelling.
    std::string sql = "CREATE TYPE mood AS ENUM ('ok'); CREATE TABLE t (";
    for (size_t i = 0; i < std::size(cases); ++i) {
        // One column per case, named c0, c1, …; the comma is left off only before c0. The first
        // two cases give "c0 int, c1 int4".
        sql += (i ? ", c" : "c") + std::to_string(i) + " " + cases[i].declared;
    }
    // CREATE TYPE adds no relation, so the table is the only one expected.
    Catalog c = read_pg(sql + ");");
    ASSERT_EQ(c.relations.size(), 1u);
    const Relation &t = c.relations[0];
    // Columns are compared by position below, so the reader must keep declaration order.
    ASSERT_EQ(t.columns.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The declared spelling is streamed on failure so the broken case can be named.
        EXPECT_EQ(t.columns[i].type, cases[i].shown) << cases[i].declared;
    }
    // A serial column is NOT NULL.
    EXPECT_FALSE(t.columns[std::size(cases) - 1].nullable);
    // c0 is a plain `int` with no constraint. Its staying nullable shows that NOT NULL on the
    // serial column comes from the serial rule and not from a default.
    EXPECT_TRUE(t.columns[0].nullable);
}

TEST(SqlPostgres, StatementsApplyInOrder) {
    SqlSummary summary;
    // The script first empties the search path, then sets it to `shop, public`. Every later
    // unqualified name, such as orders, lines or the bare `REFERENCES customers`, must therefore
    // land in shop.
    Catalog c = read_pg(R"sql(
SELECT pg_catalog.set_config('search_path', '', false);
CREATE SCHEMA shop;
CREATE SCHEMA "Odd ""S""";
CREATE TABLE shop.customers (id bigint NOT NULL, email text, legacy text);
ALTER TABLE ONLY shop.customers ADD CONSTRAINT customers_pkey PRIMARY KEY (id);
ALTER TABLE shop.customers DROP COLUMN legacy;
SET search_path = shop, public;
CREATE TABLE orders (id bigserial PRIMARY KEY, customer bigint REFERENCES customers ON DELETE CASCADE,
                     placed timestamptz);
CREATE TABLE lines (order_id bigint, n int, PRIMARY KEY (order_id, n));
ALTER TABLE lines ADD CONSTRAINT lines_order FOREIGN KEY (order_id) REFERENCES orders (id) ON DELETE SET NULL;
ALTER TABLE orders RENAME COLUMN customer TO customer_id;
ALTER TABLE lines RENAME TO order_lines;
CREATE INDEX orders_placed ON orders (placed);
CREATE UNIQUE INDEX customers_email ON customers (email);
DROP INDEX shop.orders_placed;
CREATE TABLE scratch (id int PRIMARY KEY, order_id bigint REFERENCES orders);
DROP TABLE scratch;
CREATE TABLE "Odd ""S"""."T.1" (id int PRIMARY KEY, "Weird col" int REFERENCES shop.orders);
COMMENT ON TABLE orders IS 'What was bought';
COMMENT ON TABLE customers IS 'gone again';
COMMENT ON TABLE customers IS NULL;
CREATE SCHEMA old;
CREATE TABLE old.kept (id int);
ALTER TABLE old.kept SET SCHEMA shop;
ALTER SCHEMA old RENAME TO archive;
CREATE VIEW shop.big AS SELECT o.id, o.placed AS at, count(*) AS n, sum(l.n) FROM shop.orders o
    JOIN shop.order_lines l ON l.order_id = o.id GROUP BY o.id, o.placed;
CREATE MATERIALIZED VIEW shop.totals (customer, total) AS SELECT customer_id, sum(id) FROM shop.orders GROUP BY 1
    WITH NO DATA;
CREATE FOREIGN TABLE shop.remote (id int NOT NULL, name text) SERVER elsewhere;
CREATE TABLE shop.events (id bigint, at date NOT NULL, PRIMARY KEY (id, at)) PARTITION BY RANGE (at);
CREATE TABLE shop.events_2024 PARTITION OF shop.events FOR VALUES FROM ('2024-01-01') TO ('2025-01-01');
CREATE TABLE shop.events_2025 (id bigint NOT NULL, at date NOT NULL);
ALTER TABLE ONLY shop.events ATTACH PARTITION shop.events_2025 FOR VALUES FROM ('2025-01-01') TO ('2026-01-01');
ALTER TABLE ONLY shop.events_2025 ADD CONSTRAINT e25_order FOREIGN KEY (id) REFERENCES shop.orders (id);
CREATE FUNCTION shop.f() RETURNS int LANGUAGE sql AS $$ SELECT 1; $$;
GRANT SELECT ON shop.orders TO public;
ALTER TABLE shop.orders OWNER TO someone;
INSERT INTO shop.orders (customer_id) VALUES (1);
CREATE SEQUENCE shop.s;
)sql",
                        &summary);
    // The expected list is sorted by schema then name, not in creation order; `Odd "S"` comes
    // before shop because 'O' sorts before 's'. The list also checks that lines appears under its
    // new name, that scratch and the two partitions are absent, and that kept moved to shop before
    // its old schema was renamed.
    std::vector<std::string> names;
    for (const auto &r : c.relations) names.push_back(r.schema + "." + r.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Odd \"S\".T.1", "shop.big", "shop.customers", "shop.events",
                                               "shop.kept", "shop.order_lines", "shop.orders", "shop.remote",
                                               "shop.totals"}));

    // Of customers' three columns one was dropped. Its comment was set and then cleared with NULL.
    // Its two indexes are the primary key and the unique index on email.
    const Relation *customers = rel(c, "shop", "customers");
    ASSERT_NE(customers, nullptr);
    EXPECT_EQ(customers->columns.size(), 2u);  // legacy was dropped
    EXPECT_TRUE(customers->columns[0].primary_key);
    EXPECT_FALSE(customers->has_comment);
    EXPECT_EQ(customers->index_count, 2u);

    // `id` is a bigserial primary key, so it is not nullable. The second column is checked under
    // its renamed name, and its REFERENCES mark survives the rename.
    const Relation *orders = rel(c, "shop", "orders");
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->comment, "What was bought");
    EXPECT_EQ(orders->index_count, 1u);  // the key; orders_placed was dropped
    EXPECT_EQ(orders->columns[1].name, "customer_id");
    EXPECT_TRUE(orders->columns[1].foreign_key);
    EXPECT_FALSE(orders->columns[0].nullable);

    // A key declared without ON DELETE is expected as "NO ACTION". The last edge comes from the
    // key added on events_2025, so it is listed under shop.events.
    struct Edge {
        const char *from, *to;
        std::vector<std::string> from_columns, to_columns;
        const char *on_delete;
    } edges[] = {
        {"shop.orders", "shop.customers", {"customer_id"}, {"id"}, "CASCADE"},
        {"shop.order_lines", "shop.orders", {"order_id"}, {"id"}, "SET NULL"},
        {"Odd \"S\".T.1", "shop.orders", {"Weird col"}, {"id"}, "NO ACTION"},
        {"shop.events", "shop.orders", {"id"}, {"id"}, "NO ACTION"},  // a partition's key, drawn from its root
    };
    // The exact count also shows that scratch's key vanished with its table and that the
    // partition's key appears only once, under its root.
    EXPECT_EQ(c.foreign_keys.size(), std::size(edges));
    for (const auto &e : edges) {
        const ForeignKey *k = fk(c, e.from, e.to);
        ASSERT_NE(k, nullptr) << e.from << " -> " << e.to;
        EXPECT_EQ(k->from_columns, e.from_columns);
        EXPECT_EQ(k->to_columns, e.to_columns);
        EXPECT_EQ(k->on_delete, e.on_delete);
    }

    // View columns come from the select list. The unaliased `o.id` keeps the name `id`, the alias
    // `at` keeps `placed`'s type, `count(*)` is bigint, and the unaliased `sum(l.n)` is named
    // `sum` and typed bigint, as PostgreSQL does for a sum of integers.
    const Relation *big = rel(c, "shop", "big");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->kind, RelationKind::view);
    ASSERT_EQ(big->columns.size(), 4u);
    std::vector<std::pair<std::string, std::string>> big_columns;
    for (const auto &col : big->columns) big_columns.emplace_back(col.name, col.type);
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(big_columns,
              (Pairs{{"id", "bigint"}, {"at", "timestamp with time zone"}, {"n", "bigint"}, {"sum", "bigint"}}));
    // The column list renames the first output column. `sum` over the bigint `id` is numeric,
    // again as the server would show it.
    const Relation *totals = rel(c, "shop", "totals");
    ASSERT_NE(totals, nullptr);
    EXPECT_EQ(totals->kind, RelationKind::materialized_view);
    EXPECT_EQ(totals->columns[0].name, "customer");
    EXPECT_EQ(totals->columns[1].type, "numeric");
    EXPECT_EQ(rel(c, "shop", "remote")->kind, RelationKind::foreign_table);
    // A table declared PARTITION BY is still reported with the plain table kind.
    EXPECT_EQ(rel(c, "shop", "events")->kind, RelationKind::table);

    // Ignored statements are counted by kind. Only one AlterTable is counted, so the other ALTER
    // TABLE forms in the script must have been applied rather than ignored. `skipped` at zero
    // means no statement failed to parse.
    EXPECT_EQ(summary.ignored["CreateFunction"], 1u);
    EXPECT_EQ(summary.ignored["Grant"], 1u);
    EXPECT_EQ(summary.ignored["AlterTable"], 1u);
    EXPECT_EQ(summary.ignored["Insert"], 1u);
    EXPECT_EQ(summary.ignored["CreateSeq"], 1u);
    EXPECT_EQ(summary.skipped, 0u);

    // The include pattern is a glob. `b` has no search path set in this script and is expected
    // outside "Odd", so it is filtered out and only "Odd".a remains.
    ReadOptions only_odd;
    only_odd.schemas.include = {"Odd*"};
    Catalog odd = read_pg("CREATE SCHEMA \"Odd\"; CREATE TABLE \"Odd\".a (id int); CREATE TABLE b (id int);", nullptr,
                          only_odd);
    ASSERT_EQ(odd.relations.size(), 1u);
    EXPECT_EQ(odd.relations[0].name, "a");
}

TEST(SqlPostgres, PsqlMetaCommandsAndBodiesAreSteppedOver) {
    SqlSummary summary;
    // The two backslash lines at the start and end are psql meta-commands. The one inside the
    // dollar-quoted body is body text, so the CREATE TABLE there must not be applied. The E''
    // string holds an escaped quote and a semicolon that must not end the statement.
    Catalog c = read_pg("\\restrict abc\n"
                        "SET client_encoding = 'UTF8';\n"
                        "CREATE FUNCTION f() RETURNS text LANGUAGE sql AS $body$\n"
                        "\\not a command inside a body; CREATE TABLE fake (x int);\n"
                        "$body$;\n"
                        "CREATE TABLE t (note text DEFAULT E'a\\';\\nb');\n"
                        "\\unrestrict abc\n",
                        &summary);
    // Only t is read: the function body's `fake` never becomes a relation.
    ASSERT_EQ(c.relations.size(), 1u);
    EXPECT_EQ(c.relations[0].name, "t");
    // Exactly two are counted, the first and last lines; the backslash line inside the body is
    // not.
    EXPECT_EQ(summary.ignored["psql meta-commands"], 2u);
    EXPECT_EQ(summary.skipped, 0u);
}

}  // namespace
