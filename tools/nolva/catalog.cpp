/*
 * Linear lookups give a relation's or column's index by name, or -1 when it is absent, and a
 * PostgreSQL ON DELETE letter is mapped to its SQL spelling.
 */
#include "catalog.h"

namespace nolva::cli {

int Relation::find_column(const std::string &column) const {
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].name == column) return static_cast<int>(i);
    }
    return -1;
}

// Both schema and name must match, and if there are duplicates the first relation in the vector
// wins.
long Catalog::find(const std::string &schema, const std::string &name) const {
    for (size_t i = 0; i < relations.size(); ++i) {
        if (relations[i].name == name && relations[i].schema == schema) return static_cast<long>(i);
    }
    return -1;
}

const char *on_delete_from_pg(char action) {
    switch (action) {
        case 'a': return "NO ACTION";
        case 'r': return "RESTRICT";
        case 'c': return "CASCADE";
        case 'n': return "SET NULL";
        case 'd': return "SET DEFAULT";
        default: return "";
    }
}

}  // namespace nolva::cli
