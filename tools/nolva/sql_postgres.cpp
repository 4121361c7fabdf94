// SQL files in the PostgreSQL dialect, parsed by PostgreSQL's own parser
// (libpg_query) one statement at a time. The statements that shape a map
// are applied in order to a model of the catalog: schemas, tables, views,
// materialized views, foreign tables, their columns, keys, indexes and
// comments, partitions, renames and drops, and the search_path that decides
// where an unqualified name lives. Types are spelled as PostgreSQL's
// format_type() spells them, so that the map of a dump matches the map of
// the live database. Everything else is counted and left aside.
#include <pg_query.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>

#include "errors.h"
#include "json_reader.h"
#include "sql_scripts.h"

namespace nolva::cli {

namespace {

// ---------------------------------------------------------------- types

std::string quote_if_needed(const std::string &name) {
    bool plain = !name.empty() && ((name[0] >= 'a' && name[0] <= 'z') || name[0] == '_');
    for (char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$')) plain = false;
    }
    if (plain) return name;
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::vector<std::string> strings_of(const JsonValue &list) {
    std::vector<std::string> out;
    for (const auto &item : list.items()) out.push_back(item["String"]["sval"].text());
    return out;
}

std::vector<int64_t> typmods_of(const JsonValue &type) {
    std::vector<int64_t> mods;
    for (const auto &m : type["typmods"].items()) mods.push_back(m["A_Const"]["ival"]["ival"].integer());
    return mods;
}

std::string with_mods(const std::string &base, const std::vector<int64_t> &mods) {
    if (mods.empty()) return base;
    std::string out = base + "(";
    for (size_t i = 0; i < mods.size(); ++i) out += (i ? "," : "") + std::to_string(mods[i]);
    return out + ")";
}

// The name of a built-in type (as the parser names it in pg_catalog) as
// format_type() shows it; nullopt for a name it shows unchanged.
std::optional<std::string> builtin_type(const std::string &name, const std::vector<int64_t> &mods) {
    auto timed = [&](const char *base, const char *zone) {
        std::string out = base;
        if (!mods.empty()) out += "(" + std::to_string(mods[0]) + ")";
        return out + zone;
    };
    if (name == "int2") return "smallint";
    if (name == "int4") return "integer";
    if (name == "int8") return "bigint";
    if (name == "float4") return "real";
    if (name == "float8") return "double precision";
    if (name == "bool") return "boolean";
    if (name == "varchar") return with_mods("character varying", mods);
    if (name == "bpchar") return mods.empty() ? "bpchar" : with_mods("character", mods);
    if (name == "numeric") {
        if (mods.size() == 1) return with_mods("numeric", {mods[0], 0});
        return with_mods("numeric", mods);
    }
    if (name == "timestamp") return timed("timestamp", " without time zone");
    if (name == "timestamptz") return timed("timestamp", " with time zone");
    if (name == "time") return timed("time", " without time zone");
    if (name == "timetz") return timed("time", " with time zone");
    if (name == "bit") return with_mods("bit", mods);
    if (name == "varbit") return with_mods("bit varying", mods);
    if (name == "interval") return "interval";  // field restrictions are left out
    if (name == "char") return "\"char\"";
    return std::nullopt;
}

struct TypeInfo {
    std::string text;
    bool serial = false;  // serial types: an integer that is NOT NULL
};

// `type_schema(name)`: the schema of a user-defined type named without one,
// found along the search_path, or empty when the statements created none.
TypeInfo format_type(const JsonValue &type, const std::function<std::string(const std::string &)> &type_schema) {
    std::vector<std::string> names = strings_of(type["names"]);
    std::vector<int64_t> mods = typmods_of(type);
    TypeInfo info;
    if (names.empty()) return info;
    const std::string &last = names.back();
    if (names.size() == 1) {
        if (last == "serial" || last == "serial4") info = {"integer", true};
        else if (last == "bigserial" || last == "serial8") info = {"bigint", true};
        else if (last == "smallserial" || last == "serial2") info = {"smallint", true};
        else if (auto b = builtin_type(last, mods)) info.text = *b;
        else if (std::string schema = type_schema(last); !schema.empty())
            info.text = with_mods(quote_if_needed(schema) + "." + quote_if_needed(last), mods);
        else info.text = with_mods(quote_if_needed(last), mods);
    } else if (names.size() == 2 && names[0] == "pg_catalog") {
        auto b = builtin_type(last, mods);
        info.text = b ? *b : with_mods(quote_if_needed(last), mods);
    } else {
        // A type of another schema is shown qualified, as the live reader
        // shows it: it reads the catalog with only pg_catalog on its path.
        std::string shown = quote_if_needed(names[names.size() - 2]) + "." + quote_if_needed(last);
        info.text = with_mods(shown, mods);
    }
    if (!type["arrayBounds"].items().empty()) info.text += "[]";
    return info;
}

// ---------------------------------------------------------------- model

struct PgColumn {
    std::string name;
    std::string type;
    bool not_null = false;
};

struct PgRelation {
    std::string schema, name;
    RelationKind kind = RelationKind::table;
    bool partitioned = false;
    long parent = -1;  // the table this one is a partition of
    bool dropped = false;
    std::vector<PgColumn> columns;
    std::string comment;
    bool has_comment = false;
    uint32_t indexes = 0;
    long primary_key = -1;  // its primary key among the constraints

    int find(const std::string &column) const {
        for (size_t i = 0; i < columns.size(); ++i) {
            if (columns[i].name == column) return static_cast<int>(i);
        }
        return -1;
    }
};

struct PgConstraint {
    size_t rel = 0;
    std::string name;
    char type = 'p';  // 'p' primary key, 'f' foreign key, 'u' unique
    std::vector<std::string> columns;
    long target = -1;                  // foreign key: the referenced relation
    std::vector<std::string> target_columns;  // empty: the target's primary key
    std::string on_delete;
    bool dropped = false;
};

// A statement that cannot be applied: the message and the byte of the
// statement it points at.
struct StatementError {
    std::string message;
    int64_t location = -1;
};

const char *on_delete_from_letter(const std::string &letter) {
    return letter.empty() ? "NO ACTION" : on_delete_from_pg(letter[0]);
}

std::string join_names(const std::vector<std::string> &names) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) out += (i ? "_" : "") + names[i];
    return out;
}

// The columns of a query, as far as the statement shows them.
using Scope = std::vector<std::pair<std::string, std::vector<PgColumn>>>;

class PgModel {
public:
    PgModel() = default;
    PgModel(const PgModel &) = delete;  // type_schema_ refers to this model
    PgModel &operator=(const PgModel &) = delete;

    SqlSummary *summary = nullptr;

    // Applies one parsed statement; throws StatementError.
    void apply(const std::string &kind, const JsonValue &node) {
        if (kind == "CreateStmt") return create_table(node, RelationKind::table);
        if (kind == "CreateForeignTableStmt") return create_table(node["base"], RelationKind::foreign_table);
        if (kind == "ViewStmt") return create_view(node);
        if (kind == "CreateTableAsStmt") return create_table_as(node);
        if (kind == "CreateSchemaStmt") return create_schema(node);
        if (kind == "AlterTableStmt") return alter_table(node);
        if (kind == "RenameStmt") return rename(node);
        if (kind == "AlterObjectSchemaStmt") return set_schema(node);
        if (kind == "DropStmt") return drop(node);
        if (kind == "IndexStmt") return create_index(node);
        if (kind == "CommentStmt") return comment(node);
        if (kind == "VariableSetStmt") return set_variable(node);
        if (kind == "SelectStmt" && set_config(node)) return;
        if (kind == "CreateEnumStmt" || kind == "CreateRangeStmt") return create_type(strings_of(node["typeName"]));
        if (kind == "CreateDomainStmt") return create_type(strings_of(node["domainname"]));
        if (kind == "CompositeTypeStmt") {
            const JsonValue &range = node["typevar"];
            return create_type({creation_schema(range), range["relname"].text()});
        }
        ignore(kind);
    }

    Catalog catalog(const ReadOptions &read) const {
        Catalog out;
        out.schemas.assign(schemas_.begin(), schemas_.end());
        std::vector<long> drawn(rels_.size(), -1);
        std::vector<size_t> order;
        for (size_t i = 0; i < rels_.size(); ++i) {
            const PgRelation &r = rels_[i];
            if (!r.dropped && r.parent < 0 && read.schemas.accepts(r.schema)) order.push_back(i);
        }
        // As the live reader lists them: by schema, then name, bytewise.
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return std::tie(rels_[a].schema, rels_[a].name) < std::tie(rels_[b].schema, rels_[b].name);
        });
        for (size_t i : order) {
            const PgRelation &r = rels_[i];
            drawn[i] = static_cast<long>(out.relations.size());
            Relation rel;
            rel.schema = r.schema;
            rel.name = r.name;
            rel.kind = r.kind;
            rel.comment = r.comment;
            rel.has_comment = r.has_comment;
            rel.index_count = r.indexes;
            for (const auto &c : r.columns) {
                Column col;
                col.name = c.name;
                col.type = c.type;
                col.nullable = !c.not_null;
                rel.columns.push_back(std::move(col));
            }
            out.relations.push_back(std::move(rel));
        }
        for (const auto &con : constraints_) {
            if (con.dropped || rels_[con.rel].dropped) continue;
            size_t root = root_of(con.rel);
            long from = drawn[root];
            if (from < 0) continue;
            Relation &rel = out.relations[static_cast<size_t>(from)];
            if (con.type == 'p') {
                if (root != con.rel) continue;  // a partition's key says nothing of its root
                for (const auto &name : con.columns) {
                    int col = rel.find_column(name);
                    if (col < 0) continue;
                    rel.columns[static_cast<size_t>(col)].primary_key = true;
                    rel.columns[static_cast<size_t>(col)].nullable = false;
                }
                continue;
            }
            if (con.type != 'f') continue;
            ++rel.fk_count;
            for (const auto &name : con.columns) {
                int col = rel.find_column(name);
                if (col >= 0) rel.columns[static_cast<size_t>(col)].foreign_key = true;
            }
            if (con.target < 0 || rels_[static_cast<size_t>(con.target)].dropped) continue;
            long to = drawn[root_of(static_cast<size_t>(con.target))];
            if (to < 0) continue;
            ForeignKey fk;
            fk.from = static_cast<size_t>(from);
            fk.to = static_cast<size_t>(to);
            fk.from_columns = con.columns;
            fk.to_columns = con.target_columns.empty() ? primary_key_of(static_cast<size_t>(con.target))
                                                       : con.target_columns;
            fk.on_delete = con.on_delete;
            out.foreign_keys.push_back(std::move(fk));
        }
        return out;
    }

private:
    void ignore(const std::string &kind) {
        std::string shown = kind;
        if (shown.ends_with("Stmt")) shown.resize(shown.size() - 4);
        ++summary->ignored[shown];
    }
    void applied() { ++summary->applied; }

    // ------------------------------------------------------ names

    void create_type(std::vector<std::string> names) {
        if (names.empty()) return;
        std::string schema = names.size() >= 2 ? names[names.size() - 2] : "";
        if (schema.empty()) {
            for (const auto &s : search_path_) {
                if (s != "pg_catalog" && s != "$user" && s != "pg_temp") {
                    schema = s;
                    break;
                }
            }
        }
        types_.insert((schema.empty() ? std::string("public") : schema) + '\0' + names.back());
        applied();
    }

    std::string find_type_schema(const std::string &name) const {
        for (const auto &s : search_path_) {
            if (types_.count(s + '\0' + name)) return s;
        }
        return {};
    }

    std::string creation_schema(const JsonValue &range) const {
        const std::string &schema = range["schemaname"].text();
        if (!schema.empty()) return schema;
        for (const auto &s : search_path_) {
            if (s != "pg_catalog" && s != "$user" && s != "pg_temp") return s;
        }
        return "public";
    }

    long lookup(const std::string &schema, const std::string &name) const {
        auto it = by_name_.find(schema + '\0' + name);
        return it == by_name_.end() ? -1 : static_cast<long>(it->second);
    }

    long lookup(const JsonValue &range) const {
        const std::string &schema = range["schemaname"].text();
        const std::string &name = range["relname"].text();
        if (!schema.empty()) return lookup(schema, name);
        for (const auto &s : search_path_) {
            long found = lookup(s, name);
            if (found >= 0) return found;
        }
        return -1;
    }

    long lookup_names(const std::vector<std::string> &names) const {
        if (names.empty()) return -1;
        if (names.size() >= 2) return lookup(names[names.size() - 2], names.back());
        for (const auto &s : search_path_) {
            long found = lookup(s, names.back());
            if (found >= 0) return found;
        }
        return -1;
    }

    static std::string shown_names(const std::vector<std::string> &names) {
        std::string out;
        for (const auto &name : names) out += (out.empty() ? "" : ".") + quote_if_needed(name);
        return out;
    }

    static std::string shown(const JsonValue &range) {
        const std::string &schema = range["schemaname"].text();
        return (schema.empty() ? "" : quote_if_needed(schema) + ".") + quote_if_needed(range["relname"].text());
    }

    size_t require(const JsonValue &range) const {
        long found = lookup(range);
        if (found < 0) {
            throw StatementError{"relation " + shown(range) + " does not exist", range["location"].integer()};
        }
        return static_cast<size_t>(found);
    }

    size_t root_of(size_t rel) const {
        for (int depth = 0; depth < 1000 && rels_[rel].parent >= 0; ++depth) {
            rel = static_cast<size_t>(rels_[rel].parent);
        }
        return rel;
    }

    std::vector<std::string> primary_key_of(size_t rel) const {
        long key = rels_[rel].primary_key;
        if (key < 0 || constraints_[static_cast<size_t>(key)].dropped) return {};
        return constraints_[static_cast<size_t>(key)].columns;
    }

    void rename_relation(size_t rel, const std::string &schema, const std::string &name) {
        PgRelation &r = rels_[rel];
        by_name_.erase(r.schema + '\0' + r.name);
        r.schema = schema;
        r.name = name;
        by_name_[schema + '\0' + name] = rel;
    }

    // Creates a relation; nullopt when IF NOT EXISTS finds it there.
    std::optional<size_t> add_relation(const JsonValue &range, RelationKind kind, bool if_not_exists) {
        std::string schema = creation_schema(range);
        const std::string &name = range["relname"].text();
        if (lookup(schema, name) >= 0) {
            if (if_not_exists) return std::nullopt;
            std::string shown_name = quote_if_needed(schema) + "." + quote_if_needed(name);
            throw StatementError{"relation " + shown_name + " already exists", range["location"].integer()};
        }
        PgRelation r;
        r.schema = schema;
        r.name = name;
        r.kind = kind;
        schemas_.insert(schema);
        rels_.push_back(std::move(r));
        by_name_[schema + '\0' + name] = rels_.size() - 1;
        return rels_.size() - 1;
    }

    // ------------------------------------------------------ tables

    void add_column(size_t rel, const JsonValue &def, bool if_not_exists = false) {
        const std::string &name = def["colname"].text();
        if (rels_[rel].find(name) >= 0) {
            if (if_not_exists) return;
            throw StatementError{"column " + quote_if_needed(name) + " already exists", def["location"].integer()};
        }
        TypeInfo type = format_type(def["typeName"], type_schema_);
        PgColumn col;
        col.name = name;
        col.type = type.text;
        col.not_null = type.serial;
        rels_[rel].columns.push_back(col);
        for (const auto &c : def["constraints"].items()) add_column_constraint(rel, name, c["Constraint"]);
    }

    void add_column_constraint(size_t rel, const std::string &column, const JsonValue &con) {
        const std::string &type = con["contype"].text();
        int col = rels_[rel].find(column);
        if (type == "CONSTR_NOTNULL" && col >= 0) rels_[rel].columns[static_cast<size_t>(col)].not_null = true;
        if (type == "CONSTR_NULL" && col >= 0) rels_[rel].columns[static_cast<size_t>(col)].not_null = false;
        if (type == "CONSTR_PRIMARY" || type == "CONSTR_UNIQUE" || type == "CONSTR_FOREIGN") {
            add_constraint(rel, con, {column});
        }
    }

    void add_constraint(size_t rel, const JsonValue &con, std::vector<std::string> columns = {}) {
        const std::string &type = con["contype"].text();
        PgConstraint c;
        c.rel = rel;
        c.name = con["conname"].text();
        const std::string &table = rels_[rel].name;
        if (type == "CONSTR_PRIMARY" || type == "CONSTR_UNIQUE") {
            c.type = type == "CONSTR_PRIMARY" ? 'p' : 'u';
            if (columns.empty()) columns = strings_of(con["keys"]);
            if (c.name.empty()) c.name = table + (c.type == 'p' ? "_pkey" : "_" + join_names(columns) + "_key");
            c.columns = columns;
            if (c.type == 'p') {
                if (!primary_key_of(rel).empty()) {
                    throw StatementError{
                        "multiple primary keys for table " + quote_if_needed(table) + " are not allowed",
                        con["location"].integer()};
                }
                for (const auto &name : columns) {
                    int col = rels_[rel].find(name);
                    if (col >= 0) rels_[rel].columns[static_cast<size_t>(col)].not_null = true;
                }
                rels_[rel].primary_key = static_cast<long>(constraints_.size());
            }
            ++rels_[rel].indexes;
            constraints_.push_back(std::move(c));
            return;
        }
        if (type == "CONSTR_EXCLUSION") {
            ++rels_[rel].indexes;  // served by an index of its own
            return;
        }
        if (type != "CONSTR_FOREIGN") return;
        c.type = 'f';
        c.columns = columns.empty() ? strings_of(con["fk_attrs"]) : columns;
        c.target_columns = strings_of(con["pk_attrs"]);
        c.on_delete = on_delete_from_letter(con["fk_del_action"].text());
        if (c.name.empty()) c.name = table + "_" + join_names(c.columns) + "_fkey";
        const JsonValue &target = con["pktable"];
        // A table that references itself is already known by its name.
        c.target = lookup(target);
        if (c.target < 0) {
            throw StatementError{"relation " + shown(target) + " does not exist", target["location"].integer()};
        }
        constraints_.push_back(std::move(c));
    }

    void add_elements(size_t rel, const JsonValue &elements) {
        for (const auto &element : elements.items()) {
            if (element.is_object() && !element["ColumnDef"].is_null()) {
                const JsonValue &def = element["ColumnDef"];
                if (rels_[rel].parent >= 0 || def["typeName"].is_null()) {
                    // PARTITION OF ... (col WITH OPTIONS ...): constraints only.
                    for (const auto &c : def["constraints"].items()) {
                        add_column_constraint(rel, def["colname"].text(), c["Constraint"]);
                    }
                } else {
                    add_column(rel, def);
                }
            } else if (!element["Constraint"].is_null()) {
                add_constraint(rel, element["Constraint"]);
            } else if (!element["TableLikeClause"].is_null()) {
                size_t source = require(element["TableLikeClause"]["relation"]);
                // LIKE copies the columns with their NOT NULL.
                for (const auto &col : rels_[source].columns) rels_[rel].columns.push_back(col);
            }
        }
    }

    void create_table(const JsonValue &stmt, RelationKind kind) {
        const JsonValue &range = stmt["relation"];
        if (range["relpersistence"].text() == "t") return ignore("CreateTempTable");
        auto created = add_relation(range, kind, stmt["if_not_exists"].boolean());
        if (!created) return applied();
        size_t rel = *created;
        rels_[rel].partitioned = !stmt["partspec"].is_null();
        const auto &parents = stmt["inhRelations"].items();
        if (!stmt["partbound"].is_null() && !parents.empty()) {
            size_t parent = require(parents[0]["RangeVar"]);
            rels_[rel].parent = static_cast<long>(parent);
            rels_[rel].columns = rels_[parent].columns;
        } else {
            for (const auto &p : parents) {
                for (const auto &col : rels_[require(p["RangeVar"])].columns) rels_[rel].columns.push_back(col);
            }
        }
        add_elements(rel, stmt["tableElts"]);
        applied();
    }

    void create_schema(const JsonValue &stmt) {
        const std::string &name = stmt["schemaname"].text();
        schemas_.insert(name);
        // CREATE SCHEMA s CREATE TABLE ...: the elements are created in s.
        if (!stmt["schemaElts"].items().empty()) {
            std::vector<std::string> saved = search_path_;
            search_path_ = {name};
            try {
                for (const auto &element : stmt["schemaElts"].items()) {
                    for (const auto &[kind, node] : element.members()) apply(kind, node);
                }
            } catch (...) {
                search_path_ = saved;
                throw;
            }
            search_path_ = saved;
        }
        applied();
    }

    // ------------------------------------------------------ views

    std::vector<PgColumn> scope_columns(const Scope &scope, const std::string &alias) const {
        for (const auto &[name, cols] : scope) {
            if (name == alias) return cols;
        }
        return {};
    }

    void add_from(const JsonValue &item, Scope &scope) const {
        if (!item["RangeVar"].is_null()) {
            const JsonValue &range = item["RangeVar"];
            long rel = lookup(range);
            std::string alias = range["alias"]["aliasname"].text();
            if (alias.empty()) alias = range["relname"].text();
            scope.emplace_back(alias, rel >= 0 ? rels_[static_cast<size_t>(rel)].columns : std::vector<PgColumn>{});
        } else if (!item["JoinExpr"].is_null()) {
            add_from(item["JoinExpr"]["larg"], scope);
            add_from(item["JoinExpr"]["rarg"], scope);
        } else if (!item["RangeSubselect"].is_null()) {
            const JsonValue &sub = item["RangeSubselect"];
            scope.emplace_back(sub["alias"]["aliasname"].text(), query_columns(sub["subquery"]));
        }
    }

    static std::string function_type(const std::string &name, const std::vector<PgColumn> &args) {
        std::string arg = args.empty() ? "" : args[0].type;
        if (name == "count" || name == "row_number" || name == "rank" || name == "dense_rank") return "bigint";
        if (name == "sum") {
            if (arg == "smallint" || arg == "integer") return "bigint";
            if (arg == "bigint" || arg.starts_with("numeric")) return "numeric";
            return arg;
        }
        if (name == "avg") {
            if (arg == "real" || arg == "double precision") return "double precision";
            return arg.empty() ? "" : "numeric";
        }
        if (name == "min" || name == "max" || name == "coalesce" || name == "greatest" || name == "least") return arg;
        if (name == "now") return "timestamp with time zone";
        if (name == "lower" || name == "upper" || name == "concat" || name == "string_agg" || name == "btrim" ||
            name == "trim" || name == "substr" || name == "substring" || name == "replace") {
            return "text";
        }
        if (name == "length" || name == "char_length") return "integer";
        if (name == "bool_and" || name == "bool_or" || name == "every") return "boolean";
        if (name == "array_agg") return arg.empty() ? "" : arg + "[]";
        return "";
    }

    // The name and type of one expression of a select list.
    PgColumn expression(const JsonValue &expr, const Scope &scope) const {
        PgColumn out;
        out.name = "?column?";
        if (!expr["ColumnRef"].is_null()) {
            const auto &fields = expr["ColumnRef"]["fields"].items();
            if (fields.empty()) return out;
            std::string name = fields.back()["String"]["sval"].text();
            out.name = name;
            if (fields.size() >= 2) {
                for (const auto &c : scope_columns(scope, fields[fields.size() - 2]["String"]["sval"].text())) {
                    if (c.name == name) out.type = c.type;
                }
            } else {
                for (const auto &[alias, cols] : scope) {
                    for (const auto &c : cols) {
                        if (c.name == name && out.type.empty()) out.type = c.type;
                    }
                }
            }
        } else if (!expr["TypeCast"].is_null()) {
            const JsonValue &cast = expr["TypeCast"];
            PgColumn inner = expression(cast["arg"], scope);
            out.type = format_type(cast["typeName"], type_schema_).text;
            std::vector<std::string> names = strings_of(cast["typeName"]["names"]);
            out.name = !cast["arg"]["ColumnRef"].is_null() || !cast["arg"]["FuncCall"].is_null()
                           ? inner.name
                           : (names.empty() ? "?column?" : names.back());
        } else if (!expr["FuncCall"].is_null()) {
            const JsonValue &call = expr["FuncCall"];
            std::vector<std::string> names = strings_of(call["funcname"]);
            out.name = names.empty() ? "?column?" : names.back();
            std::vector<PgColumn> args;
            for (const auto &a : call["args"].items()) args.push_back(expression(a, scope));
            out.type = function_type(out.name, args);
        } else if (!expr["A_Const"].is_null()) {
            const JsonValue &c = expr["A_Const"];
            if (!c["ival"].is_null()) out.type = "integer";
            else if (!c["fval"].is_null()) out.type = "numeric";
            else if (!c["boolval"].is_null()) out.type = "boolean";
            else if (!c["sval"].is_null()) out.type = "text";
        } else if (!expr["CoalesceExpr"].is_null()) {
            out.name = "coalesce";
            const auto &args = expr["CoalesceExpr"]["args"].items();
            if (!args.empty()) out.type = expression(args[0], scope).type;
        } else if (!expr["CaseExpr"].is_null()) {
            out.name = "case";
            const auto &whens = expr["CaseExpr"]["args"].items();
            if (!whens.empty()) out.type = expression(whens[0]["CaseWhen"]["result"], scope).type;
        } else if (!expr["BoolExpr"].is_null() || !expr["NullTest"].is_null() || !expr["BooleanTest"].is_null()) {
            out.type = "boolean";
        } else if (!expr["A_Expr"].is_null()) {
            const JsonValue &e = expr["A_Expr"];
            std::vector<std::string> op = strings_of(e["name"]);
            std::string sign = op.empty() ? "" : op.back();
            if (sign == "=" || sign == "<>" || sign == "<" || sign == ">" || sign == "<=" || sign == ">=" ||
                e["kind"].text() != "AEXPR_OP") {
                out.type = "boolean";
            } else if (sign == "||") {
                out.type = "text";
            } else {
                out.type = expression(e["lexpr"], scope).type;
            }
        } else if (!expr["SQLValueFunction"].is_null()) {
            const std::string &op = expr["SQLValueFunction"]["op"].text();
            if (op == "SVFOP_CURRENT_DATE") out = {"current_date", "date"};
            else if (op == "SVFOP_CURRENT_TIMESTAMP") out = {"current_timestamp", "timestamp with time zone"};
            else if (op == "SVFOP_LOCALTIMESTAMP") out = {"localtimestamp", "timestamp without time zone"};
            else if (op == "SVFOP_CURRENT_TIME") out = {"current_time", "time with time zone"};
            else if (op == "SVFOP_LOCALTIME") out = {"localtime", "time without time zone"};
            else out = {"current_user", "name"};
        } else if (!expr["SubLink"].is_null()) {
            const JsonValue &link = expr["SubLink"];
            if (link["subLinkType"].text() == "EXISTS_SUBLINK") {
                out = {"exists", "boolean"};
            } else if (link["subLinkType"].text() == "EXPR_SUBLINK") {
                std::vector<PgColumn> cols = query_columns(link["subselect"]);
                if (!cols.empty()) out = cols[0];
            } else {
                out.type = "boolean";
            }
        }
        return out;
    }

    std::vector<PgColumn> query_columns(const JsonValue &query) const { return select_columns(query["SelectStmt"]); }

    std::vector<PgColumn> select_columns(const JsonValue &select) const {
        if (select.is_null()) return {};
        // The columns of a UNION and the like are those of its first branch.
        if (!select["op"].text().empty() && select["op"].text() != "SETOP_NONE") return select_columns(select["larg"]);
        Scope scope;
        for (const auto &item : select["fromClause"].items()) add_from(item, scope);
        std::vector<PgColumn> cols;
        if (!select["valuesLists"].items().empty()) {
            const auto &first = select["valuesLists"].items()[0]["List"]["items"].items();
            for (size_t i = 0; i < first.size(); ++i) {
                PgColumn c = expression(first[i], scope);
                c.name = "column" + std::to_string(i + 1);
                cols.push_back(c);
            }
            return cols;
        }
        for (const auto &target : select["targetList"].items()) {
            const JsonValue &res = target["ResTarget"];
            const JsonValue &val = res["val"];
            const auto &fields = val["ColumnRef"]["fields"].items();
            if (!fields.empty() && !fields.back()["A_Star"].is_null()) {
                if (fields.size() >= 2) {
                    for (const auto &c : scope_columns(scope, fields[fields.size() - 2]["String"]["sval"].text())) {
                        cols.push_back({c.name, c.type, false});
                    }
                } else {
                    for (const auto &[alias, group] : scope) {
                        for (const auto &c : group) cols.push_back({c.name, c.type, false});
                    }
                }
                continue;
            }
            PgColumn c = expression(val, scope);
            if (!res["name"].text().empty()) c.name = res["name"].text();
            c.not_null = false;
            cols.push_back(std::move(c));
        }
        return cols;
    }

    void name_columns(std::vector<PgColumn> &cols, const JsonValue &aliases) const {
        std::vector<std::string> names = strings_of(aliases);
        for (size_t i = 0; i < names.size() && i < cols.size(); ++i) cols[i].name = names[i];
    }

    void create_view(const JsonValue &stmt) {
        const JsonValue &range = stmt["view"];
        if (range["relpersistence"].text() == "t") return ignore("CreateTempView");
        long existing = lookup(creation_schema(range), range["relname"].text());
        std::vector<PgColumn> cols = query_columns(stmt["query"]);
        name_columns(cols, stmt["aliases"]);
        size_t rel;
        if (existing >= 0 && stmt["replace"].boolean()) {
            rel = static_cast<size_t>(existing);
        } else {
            rel = *add_relation(range, RelationKind::view, false);
        }
        rels_[rel].columns = cols;
        applied();
    }

    void create_table_as(const JsonValue &stmt) {
        const JsonValue &into = stmt["into"];
        bool matview = stmt["objtype"].text() == "OBJECT_MATVIEW";
        if (into["rel"]["relpersistence"].text() == "t") return ignore("CreateTempTable");
        auto created = add_relation(into["rel"], matview ? RelationKind::materialized_view : RelationKind::table,
                                    stmt["if_not_exists"].boolean());
        if (!created) return applied();
        std::vector<PgColumn> cols = query_columns(stmt["query"]);
        name_columns(cols, into["colNames"]);
        rels_[*created].columns = cols;
        applied();
    }

    // ------------------------------------------------------ changes

    void alter_table(const JsonValue &stmt) {
        const JsonValue &range = stmt["relation"];
        const std::string &objtype = stmt["objtype"].text();
        static const std::set<std::string> shaping = {
            "AT_AddColumn", "AT_DropColumn", "AT_AddConstraint", "AT_DropConstraint", "AT_SetNotNull",
            "AT_DropNotNull", "AT_AlterColumnType", "AT_AttachPartition", "AT_DetachPartition"};
        bool shapes = false;
        for (const auto &cmd : stmt["cmds"].items()) {
            shapes = shapes || shaping.count(cmd["AlterTableCmd"]["subtype"].text());
        }
        if (objtype == "OBJECT_INDEX" || objtype == "OBJECT_SEQUENCE" || !shapes) return ignore("AlterTable");
        long found = lookup(range);
        if (found < 0) {
            if (stmt["missing_ok"].boolean()) return applied();
            require(range);
        }
        size_t rel = static_cast<size_t>(found);
        for (const auto &item : stmt["cmds"].items()) {
            const JsonValue &cmd = item["AlterTableCmd"];
            const std::string &sub = cmd["subtype"].text();
            const std::string &name = cmd["name"].text();
            int col = rels_[rel].find(name);
            auto need_column = [&]() {
                if (col < 0 && !cmd["missing_ok"].boolean()) {
                    throw StatementError{"column " + quote_if_needed(name) + " of relation " + shown(range) +
                                             " does not exist",
                                         range["location"].integer()};
                }
                return col >= 0;
            };
            if (sub == "AT_AddColumn") {
                add_column(rel, cmd["def"]["ColumnDef"], cmd["missing_ok"].boolean());
            } else if (sub == "AT_DropColumn") {
                if (!need_column()) continue;
                rels_[rel].columns.erase(rels_[rel].columns.begin() + col);
                for (auto &con : constraints_) {
                    if (con.dropped) continue;
                    bool uses = (con.rel == rel && std::count(con.columns.begin(), con.columns.end(), name)) ||
                                (con.type == 'f' && con.target == static_cast<long>(rel) &&
                                 std::count(con.target_columns.begin(), con.target_columns.end(), name));
                    if (uses) drop_constraint(con);
                }
            } else if (sub == "AT_AddConstraint") {
                add_constraint(rel, cmd["def"]["Constraint"]);
            } else if (sub == "AT_DropConstraint") {
                bool found_it = false;
                for (auto &con : constraints_) {
                    if (!con.dropped && con.rel == rel && con.name == name) {
                        drop_constraint(con);
                        found_it = true;
                    }
                }
                if (!found_it && !cmd["missing_ok"].boolean()) {
                    throw StatementError{"constraint " + quote_if_needed(name) + " of relation " + shown(range) +
                                             " does not exist",
                                         range["location"].integer()};
                }
            } else if (sub == "AT_SetNotNull" || sub == "AT_DropNotNull") {
                if (need_column()) rels_[rel].columns[static_cast<size_t>(col)].not_null = sub == "AT_SetNotNull";
            } else if (sub == "AT_AlterColumnType") {
                if (need_column()) {
                    rels_[rel].columns[static_cast<size_t>(col)].type =
                        format_type(cmd["def"]["ColumnDef"]["typeName"], type_schema_).text;
                }
            } else if (sub == "AT_AttachPartition") {
                size_t part = require(cmd["def"]["PartitionCmd"]["name"]);
                rels_[part].parent = static_cast<long>(rel);
            } else if (sub == "AT_DetachPartition") {
                size_t part = require(cmd["def"]["PartitionCmd"]["name"]);
                rels_[part].parent = -1;
            }
        }
        applied();
    }

    void drop_constraint(PgConstraint &con) {
        con.dropped = true;
        if (con.type != 'f' && rels_[con.rel].indexes > 0) --rels_[con.rel].indexes;
    }

    void rename(const JsonValue &stmt) {
        const std::string &type = stmt["renameType"].text();
        const std::string &new_name = stmt["newname"].text();
        if (type == "OBJECT_SCHEMA") {
            const std::string &old_name = stmt["subname"].text();
            if (schemas_.erase(old_name)) schemas_.insert(new_name);
            for (size_t i = 0; i < rels_.size(); ++i) {
                if (!rels_[i].dropped && rels_[i].schema == old_name) rename_relation(i, new_name, rels_[i].name);
            }
            return applied();
        }
        if (type == "OBJECT_INDEX") return rename_index(stmt);
        if (type != "OBJECT_TABLE" && type != "OBJECT_VIEW" && type != "OBJECT_MATVIEW" &&
            type != "OBJECT_FOREIGN_TABLE" && type != "OBJECT_COLUMN" && type != "OBJECT_TABCONSTRAINT") {
            return ignore("Rename");
        }
        const JsonValue &range = stmt["relation"];
        long found = lookup(range);
        if (found < 0) {
            if (stmt["missing_ok"].boolean()) return applied();
            require(range);
        }
        size_t rel = static_cast<size_t>(found);
        if (type == "OBJECT_COLUMN") {
            const std::string &old_name = stmt["subname"].text();
            int col = rels_[rel].find(old_name);
            if (col < 0) {
                throw StatementError{"column " + quote_if_needed(old_name) + " does not exist",
                                     range["location"].integer()};
            }
            rels_[rel].columns[static_cast<size_t>(col)].name = new_name;
            for (auto &con : constraints_) {
                if (con.rel == rel) std::replace(con.columns.begin(), con.columns.end(), old_name, new_name);
                if (con.type == 'f' && con.target == static_cast<long>(rel)) {
                    std::replace(con.target_columns.begin(), con.target_columns.end(), old_name, new_name);
                }
            }
        } else if (type == "OBJECT_TABCONSTRAINT") {
            for (auto &con : constraints_) {
                if (!con.dropped && con.rel == rel && con.name == stmt["subname"].text()) con.name = new_name;
            }
        } else {
            rename_relation(rel, rels_[rel].schema, new_name);
        }
        applied();
    }

    void rename_index(const JsonValue &stmt) {
        const JsonValue &range = stmt["relation"];
        std::string schema = range["schemaname"].text();
        auto it = indexes_.find((schema.empty() ? creation_schema(range) : schema) + '\0' + range["relname"].text());
        if (it != indexes_.end()) {
            size_t rel = it->second;
            indexes_.erase(it);
            indexes_[rels_[rel].schema + '\0' + stmt["newname"].text()] = rel;
        }
        applied();
    }

    void set_schema(const JsonValue &stmt) {
        const std::string &type = stmt["objectType"].text();
        if (type != "OBJECT_TABLE" && type != "OBJECT_VIEW" && type != "OBJECT_MATVIEW" &&
            type != "OBJECT_FOREIGN_TABLE") {
            return ignore("AlterObjectSchema");
        }
        long found = lookup(stmt["relation"]);
        if (found < 0) {
            if (stmt["missing_ok"].boolean()) return applied();
            require(stmt["relation"]);
        }
        schemas_.insert(stmt["newschema"].text());
        rename_relation(static_cast<size_t>(found), stmt["newschema"].text(), rels_[static_cast<size_t>(found)].name);
        applied();
    }

    void drop_relation(size_t rel) {
        rels_[rel].dropped = true;
        by_name_.erase(rels_[rel].schema + '\0' + rels_[rel].name);
        for (auto &con : constraints_) {
            if (con.rel == rel || (con.type == 'f' && con.target == static_cast<long>(rel))) con.dropped = true;
        }
        // A partitioned table goes with its partitions.
        for (size_t i = 0; i < rels_.size(); ++i) {
            if (!rels_[i].dropped && rels_[i].parent == static_cast<long>(rel)) drop_relation(i);
        }
    }

    void drop(const JsonValue &stmt) {
        const std::string &type = stmt["removeType"].text();
        bool missing_ok = stmt["missing_ok"].boolean();
        if (type == "OBJECT_SCHEMA") {
            for (const auto &object : stmt["objects"].items()) {
                const std::string &schema = object["String"]["sval"].text();
                schemas_.erase(schema);
                for (size_t i = 0; i < rels_.size(); ++i) {
                    if (!rels_[i].dropped && rels_[i].schema == schema) drop_relation(i);
                }
            }
            return applied();
        }
        if (type == "OBJECT_INDEX") {
            for (const auto &object : stmt["objects"].items()) {
                std::vector<std::string> names = strings_of(object["List"]["items"]);
                if (names.empty()) continue;
                std::string schema = names.size() >= 2 ? names[names.size() - 2] : "";
                for (const auto &s : schema.empty() ? search_path_ : std::vector<std::string>{schema}) {
                    auto it = indexes_.find(s + '\0' + names.back());
                    if (it == indexes_.end()) continue;
                    if (rels_[it->second].indexes > 0) --rels_[it->second].indexes;
                    indexes_.erase(it);
                    break;
                }
            }
            return applied();
        }
        if (type != "OBJECT_TABLE" && type != "OBJECT_VIEW" && type != "OBJECT_MATVIEW" &&
            type != "OBJECT_FOREIGN_TABLE") {
            return ignore("Drop");
        }
        for (const auto &object : stmt["objects"].items()) {
            std::vector<std::string> names = strings_of(object["List"]["items"]);
            long found = lookup_names(names);
            if (found < 0) {
                if (missing_ok) continue;
                throw StatementError{"relation " + shown_names(names) + " does not exist", -1};
            }
            drop_relation(static_cast<size_t>(found));
        }
        applied();
    }

    void create_index(const JsonValue &stmt) {
        const JsonValue &range = stmt["relation"];
        long found = lookup(range);
        if (found < 0) require(range);
        size_t rel = static_cast<size_t>(found);
        ++rels_[rel].indexes;
        const std::string &name = stmt["idxname"].text();
        if (!name.empty()) indexes_[rels_[rel].schema + '\0' + name] = rel;
        applied();
    }

    void comment(const JsonValue &stmt) {
        const std::string &type = stmt["objtype"].text();
        if (type != "OBJECT_TABLE" && type != "OBJECT_VIEW" && type != "OBJECT_MATVIEW" &&
            type != "OBJECT_FOREIGN_TABLE") {
            return ignore("Comment");
        }
        std::vector<std::string> names = strings_of(stmt["object"]["List"]["items"]);
        long found = lookup_names(names);
        if (found < 0) {
            throw StatementError{"relation " + shown_names(names) + " does not exist", -1};
        }
        PgRelation &rel = rels_[static_cast<size_t>(found)];
        rel.has_comment = !stmt["comment"].is_null();
        rel.comment = stmt["comment"].text();
        applied();
    }

    // ------------------------------------------------------ search_path

    // A search_path value as SET and set_config() take it: names separated
    // by commas, each plain (folded to lower case) or double-quoted.
    static std::vector<std::string> split_path(const std::string &value) {
        std::vector<std::string> out;
        size_t i = 0;
        while (i < value.size()) {
            while (i < value.size() && (value[i] == ' ' || value[i] == ',' || value[i] == '\t')) ++i;
            if (i >= value.size()) break;
            std::string name;
            if (value[i] == '"') {
                ++i;
                while (i < value.size()) {
                    if (value[i] == '"' && i + 1 < value.size() && value[i + 1] == '"') {
                        name += '"';
                        i += 2;
                    } else if (value[i] == '"') {
                        ++i;
                        break;
                    } else {
                        name += value[i++];
                    }
                }
            } else {
                while (i < value.size() && value[i] != ',' && value[i] != ' ' && value[i] != '\t') {
                    char c = value[i++];
                    name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
                }
            }
            out.push_back(std::move(name));
        }
        return out;
    }

    void set_variable(const JsonValue &stmt) {
        if (stmt["name"].text() != "search_path") return ignore("VariableSet");
        const std::string &kind = stmt["kind"].text();
        if (kind == "VAR_SET_VALUE") {
            // SET takes identifiers and strings; a string may hold a list.
            std::vector<std::string> path;
            for (const auto &arg : stmt["args"].items()) {
                std::string value = arg["A_Const"]["sval"]["sval"].text();
                for (auto &name : split_path("\"" + value + "\"")) path.push_back(name);
            }
            search_path_ = path;
        } else if (kind == "VAR_SET_DEFAULT" || kind == "VAR_RESET" || kind == "VAR_RESET_ALL") {
            search_path_ = {"$user", "public"};
        }
        applied();
    }

    bool set_config(const JsonValue &select) {
        const auto &targets = select["targetList"].items();
        if (targets.size() != 1 || !select["fromClause"].items().empty()) return false;
        const JsonValue &call = targets[0]["ResTarget"]["val"]["FuncCall"];
        std::vector<std::string> names = strings_of(call["funcname"]);
        if (names.empty() || names.back() != "set_config") return false;
        if (names.size() == 2 && names[0] != "pg_catalog") return false;
        const auto &args = call["args"].items();
        if (args.size() != 3 || args[0]["A_Const"]["sval"]["sval"].text() != "search_path") return false;
        if (args[1]["A_Const"].is_null()) return false;
        search_path_ = split_path(args[1]["A_Const"]["sval"]["sval"].text());
        applied();
        return true;
    }

    std::vector<PgRelation> rels_;
    std::vector<PgConstraint> constraints_;
    std::unordered_map<std::string, size_t> by_name_;   // schema \0 name -> relation
    std::unordered_map<std::string, size_t> indexes_;   // schema \0 index -> its table
    std::vector<std::string> search_path_ = {"$user", "public"};
    std::set<std::string> schemas_ = {"public"};
    std::set<std::string> types_;  // schema \0 name of the types the statements created
    std::function<std::string(const std::string &)> type_schema_ = [this](const std::string &name) {
        return find_type_schema(name);
    };  // every schema there is, as a server always has public
};

// ---------------------------------------------------------------- parsing

// The byte offset of the 1-based character position `cursor` of `text`
// (PostgreSQL counts error positions in characters).
size_t byte_of_character(std::string_view text, int64_t cursor) {
    size_t i = 0;
    for (int64_t n = 1; n < cursor && i < text.size(); ++n) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

struct Span {
    size_t begin, end;
};

// The statements of a script, by PostgreSQL's own rules: the parser's split
// when the whole script parses, else the scanner's (which still finds the
// boundaries around a statement that does not parse).
std::vector<Span> split_statements(const std::string &text) {
    std::vector<Span> spans;
    PgQuerySplitResult split = pg_query_split_with_parser(text.c_str());
    if (split.error) {
        pg_query_free_split_result(split);
        split = pg_query_split_with_scanner(text.c_str());
    }
    if (!split.error) {
        for (int i = 0; i < split.n_stmts; ++i) {
            size_t begin = static_cast<size_t>(split.stmts[i]->stmt_location);
            size_t len = static_cast<size_t>(split.stmts[i]->stmt_len);
            size_t end = len == 0 ? text.size() : std::min(text.size(), begin + len);
            spans.push_back({begin, end});
        }
    } else {
        spans.push_back({0, text.size()});
    }
    pg_query_free_split_result(split);
    return spans;
}

// The words of a statement's text, lower-cased, for the few keyword checks
// that the lexer below needs (identifiers in quotes are not words here).
std::vector<std::string> plain_words(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// True for "COPY ... FROM stdin", whose data lines follow the statement up
// to a line "\.".
bool copies_from_stdin(std::string_view statement) {
    std::vector<std::string> words = plain_words(statement);
    return words.size() >= 3 && words.front() == "copy" && words.back() == "stdin" &&
           words[words.size() - 2] == "from";
}

// Blanks out what is for psql rather than the server: meta-commands (a line
// that starts with a backslash between two statements, such as the
// \restrict lines that pg_dump writes) and the data lines that follow a
// COPY ... FROM stdin up to "\.". Strings, quoted names, dollar-quoted
// bodies and comments are stepped over, so a backslash inside them stays.
// Offsets are kept: every blanked byte becomes a space. Counts the
// meta-commands and the data blocks blanked.
void blank_psql_parts(std::string &text, size_t &meta_commands, size_t &data_blocks) {
    size_t &count = meta_commands;
    bool between = true;  // no part of a statement seen since the last ';'
    size_t statement_begin = 0;
    size_t i = 0;
    const size_t n = text.size();
    auto line_start = [&](size_t at) { return at == 0 || text[at - 1] == '\n'; };
    while (i < n) {
        char c = text[i];
        if (c == '\\' && between && line_start(i)) {
            while (i < n && text[i] != '\n') text[i++] = ' ';
            ++count;
        } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
            while (i < n && text[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            int depth = 1;
            i += 2;
            while (i < n && depth > 0) {
                if (text[i] == '/' && i + 1 < n && text[i + 1] == '*') {
                    ++depth;
                    i += 2;
                } else if (text[i] == '*' && i + 1 < n && text[i + 1] == '/') {
                    --depth;
                    i += 2;
                } else {
                    ++i;
                }
            }
        } else if (c == '\'' || c == '"') {
            bool escapes = c == '\'' && i > 0 && (text[i - 1] == 'E' || text[i - 1] == 'e');
            if (between) statement_begin = i;
            between = false;
            ++i;
            while (i < n) {
                if (escapes && text[i] == '\\') {
                    i += 2;
                } else if (text[i] == c) {
                    ++i;
                    if (i < n && text[i] == c) {
                        ++i;  // a doubled quote stands for itself
                    } else {
                        break;
                    }
                } else {
                    ++i;
                }
            }
        } else if (c == '$') {
            size_t j = i + 1;
            while (j < n && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_')) ++j;
            bool tag = j < n && text[j] == '$' && !(i > 0 && (std::isalnum(static_cast<unsigned char>(text[i - 1])) ||
                                                              text[i - 1] == '_'));
            if (between) statement_begin = i;
            between = false;
            if (!tag || (j > i + 1 && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
                ++i;  // $1 and the like
                continue;
            }
            std::string delimiter = text.substr(i, j + 1 - i);
            size_t close = text.find(delimiter, j + 1);
            i = close == std::string::npos ? n : close + delimiter.size();
        } else {
            if (c == ';') {
                between = true;
                if (copies_from_stdin(std::string_view(text).substr(statement_begin, i - statement_begin))) {
                    // The data starts on the next line and ends with "\.".
                    size_t line = text.find('\n', i);
                    size_t at = line == std::string::npos ? n : line + 1;
                    while (at < n) {
                        size_t end = text.find('\n', at);
                        if (end == std::string::npos) end = n;
                        size_t length = end - at;
                        bool last = text.compare(at, 2, "\\.") == 0 &&
                                    (length == 2 || (length == 3 && text[at + 2] == '\r'));
                        for (size_t k = at; k < end; ++k) text[k] = ' ';
                        at = end + 1;
                        if (last) break;
                    }
                    ++data_blocks;
                    i = std::min(at, n);
                    continue;
                }
            } else if (!(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f')) {
                if (between) statement_begin = i;
                between = false;
            }
            ++i;
        }
    }
}

size_t blank_meta_commands(std::string &text) {
    size_t meta = 0, data = 0;
    blank_psql_parts(text, meta, data);
    return meta;
}

// One statement parsed: its node kind and tree, or the parser's error.
struct Parsed {
    std::string error;
    size_t error_at = 0;  // byte within the statement
    JsonValue tree;
};

Parsed parse_statement(const std::string &sql) {
    Parsed out;
    PgQueryParseResult result = pg_query_parse(sql.c_str());
    if (result.error) {
        out.error = result.error->message ? result.error->message : "syntax error";
        out.error_at = byte_of_character(sql, result.error->cursorpos);
    } else {
        try {
            out.tree = JsonValue::parse(result.parse_tree ? result.parse_tree : "{}");
        } catch (const std::exception &e) {
            out.error = e.what();
        }
    }
    pg_query_free_parse_result(result);
    return out;
}

// Calls `each(kind, node, statement_begin, statement_text)` for every
// statement of the script that parses; reports the others.
template <typename Each>
void for_each_statement(const SqlScript &script, const SqlOptions &options, SqlSummary &summary, Each each) {
    std::string text = script.text;
    size_t meta = 0, data = 0;
    blank_psql_parts(text, meta, data);
    if (meta) summary.ignored["psql meta-commands"] += meta;
    if (data) summary.ignored["COPY data blocks"] += data;
    summary.statements += meta;
    for (const Span &span : split_statements(text)) {
        size_t start = statement_start(text, span.begin);
        if (start >= span.end) continue;
        std::string sql = text.substr(start, span.end - start);
        Parsed parsed = parse_statement(sql);
        if (!parsed.error.empty()) {
            ++summary.statements;
            statement_failed(script, start, start + parsed.error_at, parsed.error, options, summary);
            continue;
        }
        for (const auto &stmt : parsed.tree["stmts"].items()) {
            for (const auto &[kind, node] : stmt["stmt"].members()) {
                ++summary.statements;
                each(kind, node, start, sql);
            }
        }
    }
}

}  // namespace

Catalog read_postgres_scripts(const std::vector<SqlScript> &scripts, const SqlOptions &options,
                              const ReadOptions &read, SqlSummary &summary) {
    PgModel model;
    model.summary = &summary;
    for (const auto &script : scripts) {
        for_each_statement(script, options, summary,
                           [&](const std::string &kind, const JsonValue &node, size_t start, const std::string &) {
                               try {
                                   model.apply(kind, node);
                               } catch (const StatementError &e) {
                                   size_t at = e.location >= 0 ? start + static_cast<size_t>(e.location) : start;
                                   statement_failed(script, start, at, e.message, options, summary);
                               }
                           });
    }
    return model.catalog(read);
}

SqlDialect guess_sql_dialect(const std::vector<SqlScript> &scripts) {
    // Statements PostgreSQL has and SQLite lacks speak for PostgreSQL; a
    // statement PostgreSQL cannot parse (AUTOINCREMENT, PRAGMA, columns
    // without a type) speaks for SQLite. Scripts both accept are read as
    // PostgreSQL.
    static const std::set<std::string> shared = {"CreateStmt", "ViewStmt", "IndexStmt", "InsertStmt", "DropStmt",
                                                 "TransactionStmt", "SelectStmt", "UpdateStmt", "DeleteStmt",
                                                 "CreateTrigStmt", "RenameStmt", "AlterTableStmt"};
    // The first statements tell: a dump or a migration shows its dialect
    // early, and a long file is not parsed twice. Only the beginning of
    // each file is looked at.
    constexpr size_t enough = 500;
    size_t postgres = 0, sqlite = 0, seen = 0;
    constexpr size_t prefix = 256 * 1024;
    for (const auto &script : scripts) {
        bool cut = script.text.size() > prefix;
        std::string text = script.text.substr(0, prefix);
        blank_meta_commands(text);
        std::vector<Span> spans = split_statements(text);
        if (cut && !spans.empty()) spans.pop_back();  // may end mid-statement
        for (const Span &span : spans) {
            size_t start = statement_start(text, span.begin);
            if (start >= span.end) continue;
            if (++seen > enough) break;
            Parsed parsed = parse_statement(text.substr(start, span.end - start));
            if (!parsed.error.empty()) {
                ++sqlite;
                continue;
            }
            for (const auto &stmt : parsed.tree["stmts"].items()) {
                for (const auto &[kind, node] : stmt["stmt"].members()) {
                    if (!shared.count(kind)) ++postgres;
                }
            }
        }
    }
    return sqlite > postgres ? SqlDialect::sqlite : SqlDialect::postgresql;
}

}  // namespace nolva::cli
