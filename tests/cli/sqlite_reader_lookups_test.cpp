// The SQLite reader asks for a table's indexes and foreign keys only when
// the schema shows it has some (an index naming it, REFERENCES in its
// definition). Every way of writing those must still be found.
#include <gtest/gtest.h>

#include "cli_support.h"
#include "readers.h"

using namespace nolva::cli;

namespace {

TEST(SqliteReaderLookups, IndexesAndKeysFoundHoweverWritten) {
    clitest::TempDir dir;
    clitest::make_sqlite(dir.file("db.db"), R"sql(
CREATE TABLE Up (id INTEGER PRIMARY KEY, a TEXT);
CREATE INDEX up_a ON UP(a);
CREATE TABLE uniq (x TEXT UNIQUE, y TEXT, PRIMARY KEY (y));
CREATE TABLE shouted (id INTEGER PRIMARY KEY, up_id INTEGER ReFeReNcEs up(id));
CREATE TABLE late (id INTEGER PRIMARY KEY);
ALTER TABLE late ADD COLUMN up_id INTEGER references "UP"(id) ON DELETE CASCADE;
CREATE TABLE plain (references_count INTEGER, note TEXT);
CREATE TABLE "odd ""name""" (id INTEGER PRIMARY KEY, up INTEGER, FOREIGN KEY (up) REFERENCES Up);
CREATE INDEX odd_up ON "odd ""name"""(up);
)sql");
    const Catalog c = read_sqlite_catalog(dir.file("db.db"), {}, ReadOptions{});
    struct Expect {
        const char *table;
        uint32_t indexes, keys;
    };
    const Expect expected[] = {
        {"Up", 1, 0}, {"uniq", 2, 0}, {"shouted", 0, 1}, {"late", 0, 1}, {"plain", 0, 0}, {"odd \"name\"", 1, 1},
    };
    ASSERT_EQ(c.relations.size(), std::size(expected));
    for (size_t i = 0; i < c.relations.size(); ++i) {
        const Relation &r = c.relations[i];
        EXPECT_EQ(r.name, expected[i].table);
        EXPECT_EQ(r.index_count, expected[i].indexes) << r.name;
        EXPECT_EQ(r.fk_count, expected[i].keys) << r.name;
        size_t drawn = 0;
        for (const ForeignKey &k : c.foreign_keys) {
            if (k.from == i) {
                ++drawn;
                EXPECT_EQ(c.relations[k.to].name, "Up") << r.name;
            }
        }
        EXPECT_EQ(drawn, expected[i].keys) << r.name;
    }
}

}  // namespace
