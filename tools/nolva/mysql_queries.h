// The catalog queries of the MySQL/MariaDB reader, one per kind of fact,
// each over every chosen database at once. The big ones leave the order to
// the reader (a sort of information_schema rows costs the server dearly). `in` is a parenthesised list of
// the databases as escaped string literals: "('shop','hr')". Kept apart so
// that the benchmark can time the mysql client on exactly these queries.
#ifndef NOLVA_TOOLS_MYSQL_QUERIES_H
#define NOLVA_TOOLS_MYSQL_QUERIES_H

#include <string>
#include <vector>

namespace nolva::cli::mysql_queries {

inline const char *databases() { return "SELECT SCHEMA_NAME FROM information_schema.SCHEMATA ORDER BY SCHEMA_NAME"; }

inline std::string tables(const std::string &in) {
    return "SELECT TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE, TABLE_ROWS, DATA_LENGTH, INDEX_LENGTH, TABLE_COMMENT "
           "FROM information_schema.TABLES WHERE TABLE_SCHEMA IN " + in + " ORDER BY TABLE_SCHEMA, TABLE_NAME";
}

inline std::string columns(const std::string &in) {
    return "SELECT TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, ORDINAL_POSITION "
           "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA IN " + in;
}

inline std::string indexes(const std::string &in) {
    return "SELECT TABLE_SCHEMA, TABLE_NAME, INDEX_NAME, SEQ_IN_INDEX, COLUMN_NAME, CARDINALITY "
           "FROM information_schema.STATISTICS WHERE TABLE_SCHEMA IN " + in;
}

inline std::string delete_rules(const std::string &in) {
    return "SELECT CONSTRAINT_SCHEMA, TABLE_NAME, CONSTRAINT_NAME, DELETE_RULE "
           "FROM information_schema.REFERENTIAL_CONSTRAINTS WHERE CONSTRAINT_SCHEMA IN " + in;
}

inline std::string key_columns(const std::string &in) {
    return "SELECT TABLE_SCHEMA, TABLE_NAME, CONSTRAINT_NAME, COLUMN_NAME, REFERENCED_TABLE_SCHEMA, "
           "REFERENCED_TABLE_NAME, REFERENCED_COLUMN_NAME, ORDINAL_POSITION FROM information_schema.KEY_COLUMN_USAGE "
           "WHERE TABLE_SCHEMA IN " + in + " AND REFERENCED_TABLE_NAME IS NOT NULL";
}

// MariaDB's engine-independent statistics: null share and distinct count.
inline std::string mariadb_column_stats(const std::string &in) {
    return "SELECT c.db_name, c.table_name, c.column_name, c.nulls_ratio, "
           "IF(c.avg_frequency > 0 AND t.cardinality IS NOT NULL, "
           "ROUND(t.cardinality * (1 - COALESCE(c.nulls_ratio, 0)) / c.avg_frequency), NULL) "
           "FROM mysql.column_stats c LEFT JOIN mysql.table_stats t "
           "ON t.db_name = c.db_name AND t.table_name = c.table_name WHERE c.db_name IN " + in;
}

// MySQL's histograms: null share, and the distinct count of a singleton one.
inline std::string mysql_column_stats(const std::string &in) {
    return "SELECT SCHEMA_NAME, TABLE_NAME, COLUMN_NAME, JSON_EXTRACT(HISTOGRAM, '$.\"null-values\"'), "
           "IF(JSON_UNQUOTE(JSON_EXTRACT(HISTOGRAM, '$.\"histogram-type\"')) = 'singleton', "
           "JSON_LENGTH(HISTOGRAM, '$.buckets'), NULL) "
           "FROM information_schema.COLUMN_STATISTICS WHERE SCHEMA_NAME IN " + in;
}

// Every query a map of the databases `in` runs, in order (without --count-rows).
inline std::vector<std::string> all(const std::string &in, bool mariadb) {
    return {databases(), tables(in), columns(in), indexes(in), delete_rules(in), key_columns(in),
            mariadb ? mariadb_column_stats(in) : mysql_column_stats(in)};
}

}  // namespace nolva::cli::mysql_queries

#endif
