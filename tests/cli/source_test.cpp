// What SOURCE names, the schema filter, and URL sources shown without
// their passwords.
#include <unistd.h>

#include <gtest/gtest.h>

#include "cli_support.h"
#include "source.h"

using namespace nolva::cli;

namespace {

TEST(Source, PostgresOrFile) {
    clitest::TempDir dir;
    clitest::write_file(dir.file("a=b.db"), "");
    ::symlink("gone.db", dir.file("c=d.db").c_str());
    struct Case {
        std::string source;
        bool postgres;
    } cases[] = {
        {"postgresql://u@h/db", true},
        {"postgres://h", true},
        {"host=localhost dbname=shop", true},
        {"dbname=shop", true},
        {"shop.db", false},
        {"/data/shop.sqlite", false},
        {dir.file("a=b.db"), false},  // an existing file wins
        {dir.file("c=d.db"), false},  // so does a link to a missing one: the reader says what is wrong
        {"", false},
    };
    for (const auto &c : cases) EXPECT_EQ(is_postgres_source(c.source), c.postgres) << c.source;
}

TEST(Source, SchemaFilter) {
    SchemaFilter all;
    EXPECT_TRUE(all.accepts("anything"));
    SchemaFilter some{{"sales", "hr*"}, {"hr_archive"}};
    EXPECT_TRUE(some.accepts("sales"));
    EXPECT_TRUE(some.accepts("hr"));
    EXPECT_TRUE(some.accepts("hr_people"));
    EXPECT_FALSE(some.accepts("hr_archive"));
    EXPECT_FALSE(some.accepts("salesforce"));
    SchemaFilter exclude_only{{}, {"tmp_*"}};
    EXPECT_TRUE(exclude_only.accepts("public"));
    EXPECT_FALSE(exclude_only.accepts("tmp_x"));
}

TEST(Source, FileStem) {
    EXPECT_EQ(file_stem("data/shop.db"), "shop");
    EXPECT_EQ(file_stem("shop"), "shop");
    EXPECT_EQ(file_stem("/x/y/archive.tar.sqlite"), "archive.tar");
    EXPECT_EQ(file_stem(".hidden"), ".hidden");
}

}  // namespace
