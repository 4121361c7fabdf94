// A schema filter that matches none of the schemas a database has is a
// mistake (a typo, the wrong database), not a request for an empty map.
#ifndef NOLVA_TOOLS_SCHEMA_MATCH_H
#define NOLVA_TOOLS_SCHEMA_MATCH_H

#include <string>
#include <vector>

#include "source.h"

namespace nolva::cli {

// Throws Failure, listing `existing`, when `filter` has patterns and
// accepts none of `existing`. A database without any schema passes.
void require_schema_match(const SchemaFilter &filter, const std::vector<std::string> &existing);

}  // namespace nolva::cli

#endif
