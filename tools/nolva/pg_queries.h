// The SQL the PostgreSQL reader sends, kept in one place so that the
// benchmark can time the same text through psql.
//
// A catalog query must do exactly what it says whatever the connecting role's
// search_path holds: a function or operator planted in a schema on that path
// (an exact-type overload such as public.unnest(smallint[]) wins over the
// catalog's polymorphic one) would otherwise run with the role's rights. So
// the session's search_path is set to pg_catalog (then pg_temp, last) before
// anything else, and every function, operator and type below is named with
// its schema as well. Each query reads its catalog tables once, joined by hash
// or merge, without correlated subqueries, so that its plan stays linear in
// the size of the catalog.
#ifndef NOLVA_TOOLS_PG_QUERIES_H
#define NOLVA_TOOLS_PG_QUERIES_H

#include <string>

namespace nolva::cli::pg_sql {

// First statement of the session. Its one function is named with its schema
// and its arguments are plain literals, so nothing on the old search_path can
// stand in for it. cursor_tuple_fraction 1 makes a cursor's plan the one of
// the whole query (the reader fetches every row); 64 MB of work_mem keep
// the hash joins and aggregates over 100,000 tables in memory.
inline constexpr const char *session =
    "SELECT pg_catalog.set_config('search_path', 'pg_catalog, pg_temp', false), "
    "pg_catalog.set_config('client_encoding', 'UTF8', false), "
    "pg_catalog.set_config('cursor_tuple_fraction', '1', false), "
    "pg_catalog.set_config('work_mem', '64MB', false)";

// Every query of one map sees the same snapshot of the catalog.
inline constexpr const char *begin = "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY";

inline constexpr const char *database =
    "SELECT pg_catalog.current_database(), pg_catalog.current_setting('block_size')";

// The relations a map can show: tables, partitioned tables, views,
// materialized views and foreign tables outside the system schemas, and not
// the temporary ones of other sessions.
#define NOLVA_PG_SHOWN_RELATIONS                                                                   \
    "c.relkind OPERATOR(pg_catalog.=) ANY ('{r,p,v,m,f}'::pg_catalog.\"char\"[]) "                 \
    "AND c.relpersistence OPERATOR(pg_catalog.<>) 't' "                                           \
    "AND n.nspname OPERATOR(pg_catalog.<>) ALL ('{pg_catalog,information_schema}'::pg_catalog.name[])"

// Every schema a map could show, so that a schema filter matching none of
// them can list them.
inline constexpr const char *schemas =
    "SELECT n.nspname FROM pg_catalog.pg_namespace n "
    "WHERE n.nspname OPERATOR(pg_catalog.<>) ALL ('{pg_catalog,information_schema}'::pg_catalog.name[]) "
    "AND n.nspname OPERATOR(pg_catalog.!~~) 'pg\\_toast%' "
    "AND n.nspname OPERATOR(pg_catalog.!~~) 'pg\\_temp\\_%' "
    "ORDER BY n.nspname";

// One row per relation: its name, kind, partition parent, row estimate,
// comment, number of indexes, and the pages of the relation, of its TOAST
// table and of its indexes as VACUUM, ANALYZE and CREATE INDEX record them
// (its size without opening it: pg_total_relation_size would open and lock
// every relation and index in turn). Unordered: the reader sorts by name.
inline constexpr const char *relations =
    "SELECT c.oid, n.nspname, c.relname, c.relkind, c.relispartition, c.reltuples::pg_catalog.float8, "
    "c.relpages, i.inhparent, d.description, x.indexes, t.relpages, x.pages "
    "FROM pg_catalog.pg_class c "
    "JOIN pg_catalog.pg_namespace n ON n.oid OPERATOR(pg_catalog.=) c.relnamespace "
    "LEFT JOIN pg_catalog.pg_inherits i ON c.relispartition AND i.inhrelid OPERATOR(pg_catalog.=) c.oid "
    "LEFT JOIN pg_catalog.pg_description d ON d.objoid OPERATOR(pg_catalog.=) c.oid "
    "AND d.classoid OPERATOR(pg_catalog.=) 'pg_catalog.pg_class'::pg_catalog.regclass::pg_catalog.oid "
    "AND d.objsubid OPERATOR(pg_catalog.=) 0 "
    "LEFT JOIN pg_catalog.pg_class t ON t.oid OPERATOR(pg_catalog.=) c.reltoastrelid "
    "LEFT JOIN (SELECT ix.indrelid, pg_catalog.count(*) AS indexes, "
    "pg_catalog.sum(ic.relpages::pg_catalog.int8) AS pages FROM pg_catalog.pg_index ix "
    "JOIN pg_catalog.pg_class ic ON ic.oid OPERATOR(pg_catalog.=) ix.indexrelid "
    "GROUP BY ix.indrelid) x ON x.indrelid OPERATOR(pg_catalog.=) c.oid "
    "WHERE " NOLVA_PG_SHOWN_RELATIONS;

// One row per column of a shown relation (partitions are drawn as their
// root), in no particular order: the reader orders them by attnum. Types
// come as (type oid, modifier): a database has few distinct ones, which
// type_names formats once each instead of once per column.
inline constexpr const char *columns =
    "SELECT a.attrelid, a.attnum, a.attname, a.atttypid, a.atttypmod, a.attnotnull "
    "FROM pg_catalog.pg_attribute a "
    "JOIN pg_catalog.pg_class c ON c.oid OPERATOR(pg_catalog.=) a.attrelid "
    "JOIN pg_catalog.pg_namespace n ON n.oid OPERATOR(pg_catalog.=) c.relnamespace "
    "WHERE a.attnum OPERATOR(pg_catalog.>) 0 AND NOT a.attisdropped AND NOT c.relispartition AND " NOLVA_PG_SHOWN_RELATIONS;

#undef NOLVA_PG_SHOWN_RELATIONS

// One row per primary or foreign key, with its columns as attnum arrays that
// the reader resolves itself; since version 11 the copies of a key that
// partitions inherit from their parent are left out.
inline std::string keys(int server_version) {
    return std::string("SELECT con.oid, con.contype, con.conrelid, con.confrelid, con.confdeltype, con.conkey, "
                       "con.confkey FROM pg_catalog.pg_constraint con "
                       "WHERE con.contype OPERATOR(pg_catalog.=) ANY ('{p,f}'::pg_catalog.\"char\"[])") +
           (server_version >= 110000 ? " AND con.conparentid OPERATOR(pg_catalog.=) 0" : "");
}

// The column names of the relations in `oid_array` ("{16384,16390}"): for
// keys declared on a partition, whose columns the column query leaves out.
inline std::string column_names(const std::string &oid_array) {
    return "SELECT a.attrelid, a.attnum, a.attname FROM pg_catalog.pg_attribute a "
           "WHERE a.attrelid OPERATOR(pg_catalog.=) ANY ('" + oid_array + "'::pg_catalog.oid[]) "
           "AND a.attnum OPERATOR(pg_catalog.>) 0";
}

// The formatted names of the types in `oids` ("{23,1043}") with the
// modifiers in `modifiers` ("{-1,84}"), pair by pair. With pg_catalog alone
// on the search_path, every type of another schema is named with it.
inline std::string type_names(const std::string &oids, const std::string &modifiers) {
    return "SELECT t.oid, t.modifier, pg_catalog.format_type(t.oid, t.modifier) "
           "FROM ROWS FROM (pg_catalog.unnest('" + oids + "'::pg_catalog.oid[]), pg_catalog.unnest('" + modifiers +
           "'::pg_catalog.int4[])) AS t(oid, modifier)";
}

// Column statistics; pg_stats shows only the columns the role may read.
inline constexpr const char *statistics =
    "SELECT s.schemaname, s.tablename, s.attname, s.inherited, s.null_frac, s.n_distinct "
    "FROM pg_catalog.pg_stats s "
    "WHERE s.schemaname OPERATOR(pg_catalog.<>) ALL ('{pg_catalog,information_schema}'::pg_catalog.name[])";

}  // namespace nolva::cli::pg_sql

#endif
