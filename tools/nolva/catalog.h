// The in-memory picture of a database catalog that the readers fill and the
// map is drawn from: schemas, relations with their columns and statistics,
// and the relationships between relations.
#ifndef NOLVA_TOOLS_CATALOG_H
#define NOLVA_TOOLS_CATALOG_H

#include <cstdint>
#include <string>
#include <vector>

namespace nolva::cli {

// The kind numbers the map draws differently.
enum class RelationKind : int32_t { table = 0, view = 1, materialized_view = 2, foreign_table = 3 };

struct Column {
    std::string name;
    std::string type;              // declared or formatted type; may be empty
    bool primary_key = false;      // part of the primary key
    bool foreign_key = false;      // part of a declared foreign key
    bool nullable = true;
    int64_t distinct_count = -1;   // negative: unknown
    double null_fraction = -1;     // negative: unknown
};

struct Relation {
    std::string schema;
    std::string name;
    RelationKind kind = RelationKind::table;
    std::string comment;
    bool has_comment = false;
    int64_t row_estimate = -1;     // negative: unknown
    int64_t size_bytes = -1;       // negative: unknown
    uint32_t index_count = 0;
    uint32_t fk_count = 0;         // declared foreign keys of this relation
    std::vector<Column> columns;

    // Index of the column called `column`, or -1.
    int find_column(const std::string &column) const;
};

struct ForeignKey {
    size_t from = 0;                      // index into Catalog::relations
    size_t to = 0;                        // index into Catalog::relations
    std::vector<std::string> from_columns;
    std::vector<std::string> to_columns;
    std::string on_delete;                // "CASCADE", "SET NULL", ...; empty: not known
    bool inferred = false;
};

struct Catalog {
    std::string database;                 // the database's own name, for the core label
    std::vector<std::string> schemas;     // every schema the source has, drawn or filtered out
    std::vector<Relation> relations;
    std::vector<ForeignKey> foreign_keys;

    // Index of the relation `schema`.`name`, or -1.
    long find(const std::string &schema, const std::string &name) const;
};

// The ON DELETE action spelled as in SQL for a PostgreSQL action letter
// (pg_constraint.confdeltype); empty for an unknown letter.
const char *on_delete_from_pg(char action);

}  // namespace nolva::cli

#endif
