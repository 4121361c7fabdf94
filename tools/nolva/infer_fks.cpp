/*
 * Adds foreign keys that the catalog does not declare, inferred from column names such as
 * "customer_id". One pass indexes every table with exactly one primary-key column by its
 * lower-cased name; a second pass turns each undeclared `..._id` or `...id` column into candidate
 * table names and looks them up in that index. A match becomes an inferred ForeignKey only when it
 * is unambiguous, with same-schema tables taking precedence over those in other schemas.
 */
#include "infer_fks.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace nolva::cli {

namespace {

// Only ASCII A to Z are folded, so names in other scripts must already match in case.
std::string lower(std::string text) {
    for (char &c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The table-name stem of a column called "<stem>_id" or "<stem>id".
std::string stem_of(const std::string &column) {
    std::string name = lower(column);
    if (name.size() > 3 && name.ends_with("_id")) return name.substr(0, name.size() - 3);
    // "customerid" gives "customer"; the '_' check leaves a bare "_id" with no stem. Any name
    // ending in "id" qualifies, so "paid" gives "pa".
    if (name.size() > 2 && name.ends_with("id") && name[name.size() - 3] != '_') {
        return name.substr(0, name.size() - 2);
    }
    return {};
}

std::vector<std::string> table_names_for(const std::string &stem) {
    // "category" yields category, categorys, categoryes and categories; only names present in the
    // index matter.
    std::vector<std::string> names = {stem, stem + "s", stem + "es"};
    if (stem.size() > 1 && stem.back() == 'y') names.push_back(stem.substr(0, stem.size() - 1) + "ies");
    return names;
}

}  // namespace

size_t infer_foreign_keys(Catalog &catalog) {
    // Tables with a single-column primary key, by lower-case name.
    std::unordered_map<std::string, std::vector<size_t>> keyed;
    // Stays -1 for every table that is not indexed; an indexed target always has a valid entry
    // here.
    std::vector<int> key_column(catalog.relations.size(), -1);
    for (size_t i = 0; i < catalog.relations.size(); ++i) {
        const Relation &rel = catalog.relations[i];
        if (rel.kind != RelationKind::table) continue;
        int key = -1, keys = 0;
        for (size_t c = 0; c < rel.columns.size(); ++c) {
            if (rel.columns[c].primary_key) {
                key = static_cast<int>(c);
                ++keys;
            }
        }
        // Tables with no key or a composite key can never be targets.
        if (keys != 1) continue;
        key_column[i] = key;
        keyed[lower(rel.name)].push_back(i);
    }
    size_t added = 0;
    for (size_t i = 0; i < catalog.relations.size(); ++i) {
        if (catalog.relations[i].kind != RelationKind::table) continue;
        for (size_t c = 0; c < catalog.relations[i].columns.size(); ++c) {
            const Column &col = catalog.relations[i].columns[c];
            if (col.foreign_key) continue;
            std::string stem = stem_of(col.name);
            if (stem.empty()) continue;
            std::vector<size_t> same_schema, elsewhere;
            for (const auto &name : table_names_for(stem)) {
                auto found = keyed.find(name);
                if (found == keyed.end()) continue;
                for (size_t target : found->second) {
                    // Skips only the table's own key column pointing at itself, so other
                    // self-references such as "parent_id" are still allowed.
                    if (target == i && key_column[i] == static_cast<int>(c)) continue;
                    (catalog.relations[target].schema == catalog.relations[i].schema ? same_schema : elsewhere)
                        .push_back(target);
                }
            }
            const std::vector<size_t> &pick = same_schema.empty() ? elsewhere : same_schema;
            // Two tables in the same schema with the same lower-cased name also count as
            // ambiguous.
            if (pick.size() != 1) continue;  // nothing, or ambiguous
            size_t target = pick[0];
            ForeignKey fk;
            fk.from = i;
            fk.to = target;
            fk.from_columns = {col.name};
            fk.to_columns = {catalog.relations[target].columns[static_cast<size_t>(key_column[target])].name};
            fk.inferred = true;
            catalog.foreign_keys.push_back(std::move(fk));
            ++added;
        }
    }
    return added;
}

}  // namespace nolva::cli
