// The SQLite catalog reader against real database files built here.
#include <gtest/gtest.h>

#include "cli_support.h"
#include "errors.h"
#include "infer_fks.h"
#include "readers.h"

using namespace nolva::cli;
using clitest::TempDir;

namespace {

// The fixture database. coupons is referenced before it exists, lines is WITHOUT ROWID, line_notes
// has a two-column key, and Mixed refers to itself through a differently cased name. broken's
// table is dropped after the view is made, and search is an fts5 table. The loads give 200
// customers and 1000 orders whose customer_id is 1 + i % 50, so values 1..50 occur 20 times each.
// ANALYZE runs while products is still empty.
const char *shop_sql = R"sql(
CREATE TABLE customers (id INTEGER PRIMARY KEY, email TEXT NOT NULL, nickname TEXT);
CREATE TABLE orders (
    id INTEGER PRIMARY KEY,
    customer_id INTEGER NOT NULL REFERENCES customers(id) ON DELETE CASCADE,
    coupon TEXT REFERENCES coupons ON DELETE SET NULL,
    placed TEXT);
CREATE INDEX orders_customer ON orders(customer_id);
CREATE TABLE coupons (code TEXT PRIMARY KEY, percent INTEGER);
CREATE TABLE lines (
    order_id INTEGER NOT NULL, line_no INTEGER NOT NULL, product_id INTEGER,
    PRIMARY KEY (order_id, line_no),
    FOREIGN KEY (order_id) REFERENCES orders(id) ON DELETE RESTRICT) WITHOUT ROWID;
CREATE TABLE line_notes (
    order_id INTEGER, line_no INTEGER, note TEXT,
    FOREIGN KEY (order_id, line_no) REFERENCES lines(order_id, line_no) ON DELETE SET DEFAULT);
CREATE TABLE products (id INTEGER PRIMARY KEY, title TEXT);
CREATE TABLE loose (a TEXT, b INT);
CREATE TABLE Mixed (Id INTEGER PRIMARY KEY, parent INTEGER REFERENCES "mixed"(id) ON DELETE NO ACTION);
CREATE VIEW big_orders AS SELECT id, customer_id FROM orders WHERE id > 2;
CREATE TABLE vanished (ghost); CREATE VIEW broken AS SELECT ghost FROM vanished; DROP TABLE vanished;
CREATE VIRTUAL TABLE search USING fts5(body);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)
    INSERT INTO customers SELECT i, 'c' || i || '@x', NULL FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)
    INSERT INTO orders SELECT i, 1 + i % 50, NULL, NULL FROM n;
ANALYZE;
)sql";

// Everything the reader found, by name.
const Relation &rel(const Catalog &c, const std::string &schema, const std::string &name) {
    // Throws rather than returning null, so a missing relation fails the test with its name
    // instead of dereferencing null.
    long i = c.find(schema, name);
    if (i < 0) throw std::runtime_error("no relation " + schema + "." + name);
    return c.relations[static_cast<size_t>(i)];
}

// Same rule for columns; `find_column` reports a miss with a negative index.
const Column &col(const Relation &r, const std::string &name) {
    int i = r.find_column(name);
    if (i < 0) throw std::runtime_error("no column " + name);
    return r.columns[static_cast<size_t>(i)];
}

// Compares bare table names without the schema, so with attachments a name used in two schemas
// matches whichever key comes first.
const ForeignKey *fk(const Catalog &c, const std::string &from, const std::string &to) {
    for (const auto &k : c.foreign_keys) {
        if (c.relations[k.from].name == from && c.relations[k.to].name == to) return &k;
    }
    return nullptr;
}

// Each test gets a fresh temporary directory with shop.db rebuilt in SetUp. `read` reads that file
// with optional options and attachments.
class SqliteReader : public ::testing::Test {
protected:
    void SetUp() override { clitest::make_sqlite(dir.file("shop.db"), shop_sql); }
    Catalog read(const ReadOptions &options = {}, const std::vector<Attachment> &attach = {}) {
        return read_sqlite_catalog(dir.file("shop.db"), attach, options);
    }
    TempDir dir;
};

TEST_F(SqliteReader, RelationsKindsAndOrder) {
    Catalog c = read();
    // The database name is the file name without its extension.
    EXPECT_EQ(c.database, "shop");
    std::vector<std::string> names;
    for (const auto &r : c.relations) names.push_back(r.schema + "." + r.name);
    // Creation order; fts5's storage tables and sqlite_stat1 are not drawn.
    EXPECT_EQ(names, (std::vector<std::string>{"main.customers", "main.orders", "main.coupons", "main.lines",
                                               "main.line_notes", "main.products", "main.loose", "main.Mixed",
                                               "main.big_orders", "main.broken", "main.search"}));
    // The fts5 virtual table is reported as a foreign table.
    EXPECT_EQ(rel(c, "main", "orders").kind, RelationKind::table);
    EXPECT_EQ(rel(c, "main", "big_orders").kind, RelationKind::view);
    EXPECT_EQ(rel(c, "main", "search").kind, RelationKind::foreign_table);
    EXPECT_EQ(rel(c, "main", "big_orders").columns.size(), 2u);
    EXPECT_TRUE(rel(c, "main", "broken").columns.empty());  // its definition no longer compiles
    EXPECT_EQ(rel(c, "main", "search").columns.size(), 1u);  // hidden arguments left out
}

TEST_F(SqliteReader, ColumnsKeysAndNullability) {
    Catalog c = read();
    const Relation &orders = rel(c, "main", "orders");
    ASSERT_EQ(orders.columns.size(), 4u);
    EXPECT_EQ(col(orders, "id").type, "INTEGER");
    EXPECT_TRUE(col(orders, "id").primary_key);
    EXPECT_FALSE(col(orders, "id").nullable);  // rowid alias
    EXPECT_TRUE(col(orders, "customer_id").foreign_key);
    EXPECT_FALSE(col(orders, "customer_id").nullable);
    EXPECT_TRUE(col(orders, "coupon").foreign_key);
    EXPECT_TRUE(col(orders, "placed").nullable);
    EXPECT_FALSE(col(orders, "placed").foreign_key);
    // SQLite lets an ordinary TEXT primary key hold NULL, a WITHOUT ROWID key not.
    EXPECT_TRUE(col(rel(c, "main", "coupons"), "code").nullable);
    // In a WITHOUT ROWID table every key column is NOT NULL, and each column of the composite key
    // is marked as primary key.
    EXPECT_FALSE(col(rel(c, "main", "lines"), "line_no").nullable);
    EXPECT_TRUE(col(rel(c, "main", "lines"), "line_no").primary_key);
}

TEST_F(SqliteReader, ForeignKeysWithTheirActions) {
    Catalog c = read();
    struct Case {
        const char *from, *to, *from_cols, *to_cols, *on_delete;
    } cases[] = {
        {"orders", "customers", "customer_id", "id", "CASCADE"},
        {"orders", "coupons", "coupon", "code", "SET NULL"},  // REFERENCES coupons: its primary key
        {"lines", "orders", "order_id", "id", "RESTRICT"},
        {"line_notes", "lines", "order_id,line_no", "order_id,line_no", "SET DEFAULT"},
        {"Mixed", "Mixed", "parent", "id", "NO ACTION"},  // names compared without letter case
    };
    // Joins with commas and no spaces: {"order_id", "line_no"} gives "order_id,line_no", and an
    // empty vector gives "".
    auto joined = [](const std::vector<std::string> &v) {
        std::string s;
        for (const auto &x : v) s += (s.empty() ? "" : ",") + x;
        return s;
    };
    // Five declared keys in the fixture, and none of them may be marked inferred.
    EXPECT_EQ(c.foreign_keys.size(), std::size(cases));
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.from) + " -> " + k.to);
        const ForeignKey *key = fk(c, k.from, k.to);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(joined(key->from_columns), k.from_cols);
        EXPECT_EQ(joined(key->to_columns), k.to_cols);
        EXPECT_EQ(key->on_delete, k.on_delete);
        EXPECT_FALSE(key->inferred);
    }
    // `fk_count` counts outgoing keys. orders has two, on customer_id and on coupon; customers is
    // only ever referenced.
    EXPECT_EQ(rel(c, "main", "orders").fk_count, 2u);
    EXPECT_EQ(rel(c, "main", "customers").fk_count, 0u);
}

TEST_F(SqliteReader, StatisticsIndexesAndSizes) {
    Catalog c = read();
    const Relation &orders = rel(c, "main", "orders");
    EXPECT_EQ(orders.row_estimate, 1000);       // sqlite_stat1, through its index
    EXPECT_EQ(rel(c, "main", "customers").row_estimate, 200);  // sqlite_stat1 without an index
    EXPECT_EQ(rel(c, "main", "products").row_estimate, -1);   // analysed while empty: no row
    EXPECT_EQ(rel(c, "main", "big_orders").row_estimate, -1);
    EXPECT_EQ(orders.index_count, 1u);
    EXPECT_EQ(rel(c, "main", "coupons").index_count, 1u);  // the automatic index of its key
    EXPECT_EQ(col(orders, "customer_id").distinct_count, 50);  // 1000 rows, 20 per value
    // placed has no index, so there is no statistic for it and the count stays -1.
    EXPECT_EQ(col(orders, "placed").distinct_count, -1);
    EXPECT_GT(orders.size_bytes, 0);
    EXPECT_EQ(rel(c, "main", "big_orders").size_bytes, -1);

    // With sizes turned off, a table's size takes the same -1 as a view's.
    ReadOptions no_sizes;
    no_sizes.sizes = false;
    EXPECT_EQ(rel(read(no_sizes), "main", "orders").size_bytes, -1);
}

TEST_F(SqliteReader, RowsUnknownWithoutStatisticsUnlessCounted) {
    clitest::make_sqlite(dir.file("plain.db"),
                         "CREATE TABLE t (x); INSERT INTO t VALUES (1), (2), (3); CREATE VIEW v AS SELECT x FROM t;");
    // plain.db was never analysed, so without counting its table's rows stay unknown.
    Catalog plain = read_sqlite_catalog(dir.file("plain.db"), {}, {});
    EXPECT_EQ(rel(plain, "main", "t").row_estimate, -1);
    ReadOptions counting;
    counting.count_rows = true;
    // `count_rows` scans tables and gives their exact count, here 3.
    Catalog counted = read_sqlite_catalog(dir.file("plain.db"), {}, counting);
    EXPECT_EQ(rel(counted, "main", "t").row_estimate, 3);
    EXPECT_EQ(rel(counted, "main", "v").row_estimate, -1);  // views are never scanned
}

TEST_F(SqliteReader, AttachedFilesAreSchemasAndTheFilterApplies) {
    clitest::make_sqlite(dir.file("billing.db"),
                         "CREATE TABLE invoices (id INTEGER PRIMARY KEY, order_id INTEGER);"
                         "CREATE TABLE payments (id INTEGER PRIMARY KEY,"
                         " invoice_id INTEGER REFERENCES invoices(id) ON DELETE CASCADE);");
    // The attachment name becomes the schema of every table in that file.
    std::vector<Attachment> attach = {{"billing", dir.file("billing.db")}};
    Catalog c = read({}, attach);
    EXPECT_EQ(rel(c, "billing", "payments").kind, RelationKind::table);
    // Found by bare names, so this also shows that keys inside an attached file are read.
    ASSERT_NE(fk(c, "payments", "invoices"), nullptr);
    EXPECT_EQ(rel(c, "billing", "invoices").schema, "billing");

    ReadOptions only_billing;
    // The glob keeps only the two billing tables, and the main schema comes first in no result.
    only_billing.schemas.include = {"bill*"};
    Catalog filtered = read(only_billing, attach);
    ASSERT_EQ(filtered.relations.size(), 2u);
    EXPECT_EQ(filtered.relations[0].schema, "billing");

    ReadOptions without_main;
    // Excluding main leaves the same two tables as including billing.
    without_main.schemas.exclude = {"main"};
    EXPECT_EQ(read(without_main, attach).relations.size(), 2u);
}

TEST_F(SqliteReader, InferredRelationshipsFollowColumnNames) {
    clitest::make_sqlite(dir.file("billing.db"),
                         "CREATE TABLE invoices (id INTEGER PRIMARY KEY, order_id INTEGER, customerid INTEGER,"
                         " product_id INTEGER, loose_id INTEGER);");
    Catalog c = read({}, {{"billing", dir.file("billing.db")}});
    // The declared count is taken before inference so that the number added can be checked against
    // the growth of the key list.
    size_t declared = c.foreign_keys.size();
    size_t added = infer_foreign_keys(c);
    // order_id -> orders, customerid -> customers, product_id -> products,
    // lines.product_id -> products; loose_id finds no keyed table, and
    // orders.customer_id already has a declared key.
    EXPECT_EQ(added, 4u);
    EXPECT_EQ(c.foreign_keys.size(), declared + added);
    const ForeignKey *k = fk(c, "invoices", "orders");
    ASSERT_NE(k, nullptr);
    EXPECT_TRUE(k->inferred);
    EXPECT_EQ(k->from_columns, std::vector<std::string>{"order_id"});
    EXPECT_EQ(k->to_columns, std::vector<std::string>{"id"});
    // Inferred keys carry no delete action, while declared ones in these tests always carry one,
    // at least "NO ACTION".
    EXPECT_TRUE(k->on_delete.empty());
    EXPECT_NE(fk(c, "invoices", "customers"), nullptr);
    EXPECT_NE(fk(c, "lines", "products"), nullptr);
    // loose has no primary key, so loose_id links nowhere.
    EXPECT_EQ(fk(c, "invoices", "loose"), nullptr);
}

TEST(SqliteReaderErrors, OneLineNamingTheSourceAndTheCause) {
    TempDir dir;
    clitest::write_file(dir.file("notes.txt"), std::string(2048, 'x'));
    clitest::make_sqlite(dir.file("ok.db"), "CREATE TABLE t (x);");
    struct Case {
        std::string path;
        std::vector<Attachment> attach;
        std::string expected;
    } cases[] = {
        {dir.file("missing.db"), {}, dir.file("missing.db") + ": no such file"},
        {dir.file("notes.txt"), {}, dir.file("notes.txt") + ": not a SQLite database"},
        {dir.path(), {}, dir.path() + ": is a directory"},
        {dir.file("ok.db"), {{"extra", dir.file("gone.db")}}, dir.file("gone.db") + ": no such file"},
        {dir.file("ok.db"), {{"extra", dir.file("notes.txt")}}, dir.file("notes.txt") + ": not a SQLite database"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        try {
            read_sqlite_catalog(c.path, c.attach, {});
            // Records the failure and goes on with the next case.
            ADD_FAILURE() << "no failure";
        } catch (const Failure &e) {
            std::string message = e.what();
            // `rfind` at position 0 checks only the prefix, so a message that goes on after the
            // expected text, such as a parenthesised cause, still passes.
            EXPECT_EQ(message.rfind(c.expected, 0), 0u) << message;
            // Each message must fit on one line.
            EXPECT_EQ(message.find('\n'), std::string::npos);
        }
    }
}

TEST(SqliteReaderErrors, NeverWritesToTheDatabase) {
    TempDir dir;
    clitest::make_sqlite(dir.file("ro.db"), "CREATE TABLE t (x INTEGER PRIMARY KEY); INSERT INTO t VALUES (1);");
    clitest::make_sqlite(dir.file("aux.db"), "CREATE TABLE u (y);");
    std::string before = clitest::read_file(dir.file("ro.db"));
    std::string aux_before = clitest::read_file(dir.file("aux.db"));
    ReadOptions all;
    // Counting is switched on because it scans table rows, the widest read the reader makes.
    all.count_rows = true;
    read_sqlite_catalog(dir.file("ro.db"), {{"aux", dir.file("aux.db")}}, all);
    // Both files must be byte-identical afterwards, the attached one too.
    EXPECT_EQ(clitest::read_file(dir.file("ro.db")), before);
    EXPECT_EQ(clitest::read_file(dir.file("aux.db")), aux_before);
    // No journal or other file appeared beside them.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"aux.db", "ro.db"}));
}

}  // namespace
