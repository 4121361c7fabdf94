// Relationships that naming conventions imply but no foreign key declares.
#ifndef NOLVA_TOOLS_INFER_FKS_H
#define NOLVA_TOOLS_INFER_FKS_H

#include <cstddef>

#include "catalog.h"

namespace nolva::cli {

// Adds an inferred relationship for every table column named `<table>_id` or
// `<table>id` (letter case ignored, `<table>` also matching the plural forms
// "s", "es" and "y" -> "ies") that has no declared foreign key, when that
// names exactly one table with a single-column primary key: one in the same
// schema first, else the only one in any schema. A table's own key column
// never points at the table itself. Returns how many were added.
size_t infer_foreign_keys(Catalog &catalog);

}  // namespace nolva::cli

#endif
