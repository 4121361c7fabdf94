// A pg_dump --schema-only file of a database gives the same map as the live
// database: the same relations, kinds, columns with their types, keys and
// relationships (statistics aside). Run against a real server; without one
// the test reports itself skipped.
#include <cstdlib>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "cli_support.h"
#include "pg_fixture.h"
#include "readers.h"
#include "sql_scripts.h"

using namespace nolva::cli;
using namespace clitest;

namespace {

// More of what dumps hold beyond the shared fixture: types of the schemas,
// arrays, a view over a join, a table renamed and altered after creation,
// inheritance, a dropped column and names that need quotes.
const char *extra_sql = R"sql(
CREATE TYPE sales.mood AS ENUM ('ok', 'sad');
CREATE DOMAIN public.email AS text CHECK (VALUE LIKE '%@%');
CREATE TABLE public.people (
    id integer GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    during tsrange,
    EXCLUDE USING gist (during WITH &&),
    mail public.email,
    moods sales.mood[],
    tags varchar(8)[] NOT NULL DEFAULT '{}',
    born timestamp(0) without time zone,
    ratio double precision,
    flags bit varying(4),
    dropped_later text
);
ALTER TABLE public.people DROP COLUMN dropped_later;
ALTER TABLE public.people ADD COLUMN friend_id integer;
ALTER TABLE public.people ADD CONSTRAINT people_friend FOREIGN KEY (friend_id) REFERENCES public.people (id)
    ON DELETE SET NULL;
CREATE TABLE public.staff (badge text UNIQUE) INHERITS (public.people);
CREATE TABLE public.tmp_name (x int);
ALTER TABLE public.tmp_name RENAME TO final_name;
CREATE VIEW hr.people_and_staff AS
    SELECT p.id, p.mail, e.department_id AS dept, now() AS seen, p.ratio * 2 AS doubled
    FROM public.people p LEFT JOIN hr.employees e ON e.id = p.id;
CREATE TABLE "odd schema"."Quote""d.Name" (
    "Key" integer PRIMARY KEY,
    "ref" integer REFERENCES "odd schema"."Odd ""Table""" (id) ON DELETE CASCADE
);
COMMENT ON TABLE "odd schema"."Quote""d.Name" IS 'has ''quotes'' and a
line break';
)sql";

// Everything a map shows of a catalog apart from its statistics, one line
// per fact, so that two catalogs compare as text.
std::vector<std::string> facts(const Catalog &c) {
    std::vector<std::string> out;
    for (const auto &r : c.relations) {
        std::string head = r.schema + "." + r.name;
        out.push_back(head + " kind=" + std::to_string(static_cast<int>(r.kind)) + " indexes=" +
                      std::to_string(r.index_count) + " fks=" + std::to_string(r.fk_count) +
                      (r.has_comment ? " comment=" + r.comment : ""));
        for (const auto &col : r.columns) {
            out.push_back(head + " | " + col.name + " " + col.type + (col.primary_key ? " PK" : "") +
                          (col.foreign_key ? " FK" : "") + (col.nullable ? "" : " NOT NULL"));
        }
    }
    std::set<std::string> keys;
    for (const auto &k : c.foreign_keys) {
        std::string line = c.relations[k.from].schema + "." + c.relations[k.from].name + " ->";
        for (const auto &col : k.from_columns) line += " " + col;
        line += " -> " + c.relations[k.to].schema + "." + c.relations[k.to].name;
        for (const auto &col : k.to_columns) line += " " + col;
        keys.insert(line + " on delete " + k.on_delete);
    }
    out.insert(out.end(), keys.begin(), keys.end());  // the order of keys is not part of the map's content
    return out;
}

TEST(SqlDump, ASchemaOnlyDumpGivesTheMapOfTheLiveDatabase) {
    std::string why;
    std::unique_ptr<PgDatabase> db = PgDatabase::create(why);
    if (!db) GTEST_SKIP() << why;
    db->exec(pg_fixture_sql);
    db->exec(extra_sql);

    TempDir dir;
    std::string dump = dir.file("dump.sql");
    std::string command = "pg_dump --schema-only -d " + db->name() + " -f " + dump + " 2> " + dir.file("err.txt");
    ASSERT_EQ(std::system(command.c_str()), 0) << read_file(dir.file("err.txt"));

    ReadOptions read;
    read.sizes = false;
    Catalog live = read_postgres_catalog(db->conninfo(), read);
    SqlSummary summary;
    Catalog file = read_sql_catalog(load_sql_scripts({dump}), {}, read, summary);
    EXPECT_EQ(summary.dialect, SqlDialect::postgresql);
    EXPECT_TRUE(summary.guessed);
    EXPECT_EQ(summary.skipped, 0u);
    std::vector<std::string> want = facts(live), got = facts(file);
    EXPECT_EQ(got, want);
    for (size_t i = 0; i < std::min(want.size(), got.size()); ++i) {
        if (want[i] != got[i]) {
            ADD_FAILURE() << "first difference:\n  live: " << want[i] << "\n  dump: " << got[i];
            break;
        }
    }

    // The program draws the same nodes and edges from both.
    Outcome from_db = run_nolva({"map", db->conninfo(), "-o", dir.file("live.svg")});
    Outcome from_file = run_nolva({"map", dump, "-o", dir.file("file.svg"), "-q"});
    ASSERT_EQ(from_db.status, 0) << from_db.err;
    ASSERT_EQ(from_file.status, 0) << from_file.err;
    MapView live_map = MapView::parse(read_file(dir.file("live.svg")));
    MapView file_map = MapView::parse(read_file(dir.file("file.svg")));
    std::vector<std::string> live_nodes, file_nodes;
    for (const auto &[id, attrs] : live_map.nodes) live_nodes.push_back(id + " " + attrs.at("data-table-type"));
    for (const auto &[id, attrs] : file_map.nodes) file_nodes.push_back(id + " " + attrs.at("data-table-type"));
    EXPECT_EQ(file_nodes, live_nodes);
    EXPECT_EQ(file_map.edges.size(), live_map.edges.size());
    EXPECT_EQ(file_map.core_sublabel, "rows and sizes unknown");

    // A dump with the data too: the COPY blocks are stepped over.
    std::string full = dir.file("full.sql");
    command = "pg_dump -d " + db->name() + " -f " + full + " 2> " + dir.file("err.txt");
    ASSERT_EQ(std::system(command.c_str()), 0) << read_file(dir.file("err.txt"));
    SqlSummary full_summary;
    Catalog with_data = read_sql_catalog(load_sql_scripts({full}), {}, read, full_summary);
    EXPECT_EQ(full_summary.skipped, 0u);
    EXPECT_GT(full_summary.ignored["COPY data blocks"], 0u);
    EXPECT_EQ(facts(with_data), want);
}

}  // namespace
