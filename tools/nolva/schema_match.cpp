/*
 * Rejects a schema filter that accepts none of a database's schemas, with a message that repeats
 * the patterns as the options that gave them and lists at most 50 schemas.
 */
#include "schema_match.h"

#include <algorithm>

#include "errors.h"

namespace nolva::cli {

namespace {

std::string quoted_list(const std::vector<std::string> &words) {
    std::string out;
    for (const auto &word : words) {
        if (!out.empty()) out += ", ";
        out += "'" + word + "'";
    }
    return out;
}

}  // namespace

void require_schema_match(const SchemaFilter &filter, const std::vector<std::string> &existing) {
    // Without patterns, or without schemas, there is nothing that could fail to match.
    if (filter.include.empty() && filter.exclude.empty()) return;
    if (existing.empty()) return;
    for (const auto &schema : existing) {
        if (filter.accepts(schema)) return;
    }
    std::string patterns;
    // Include patterns come first, then exclude patterns, separated by spaces.
    for (const auto &p : filter.include) patterns += (patterns.empty() ? "" : " ") + std::string("--schema '") + p + "'";
    for (const auto &p : filter.exclude) {
        patterns += (patterns.empty() ? "" : " ") + std::string("--exclude-schema '") + p + "'";
    }
    // Long lists are cut: the first schemas are enough to spot a typo.
    constexpr size_t shown_at_most = 50;
    std::vector<std::string> shown(existing.begin(),
                                   existing.begin() + static_cast<long>(std::min(existing.size(), shown_at_most)));
    std::string list = quoted_list(shown);
    // With 120 schemas, 50 are quoted, followed by "and 70 more".
    if (existing.size() > shown.size()) list += " and " + std::to_string(existing.size() - shown.size()) + " more";
    // The count is the full number of schemas, not the number shown.
    throw Failure("no schema matches " + patterns + "; the database has " + std::to_string(existing.size()) +
                  (existing.size() == 1 ? " schema: " : " schemas: ") + list);
}

}  // namespace nolva::cli
