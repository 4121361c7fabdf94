#include "graph.h"

#include <unordered_set>
#include <vector>

#include "errors.h"
#include "force_progress.h"

namespace nolva::cli {

namespace {

char *text(const std::string &s) { return const_cast<char *>(s.c_str()); }

std::string join(const std::vector<std::string> &parts) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += ',';
        out += parts[i];
    }
    return out;
}

}  // namespace

std::string SchemaMap::node_id(const Relation &rel) { return rel.schema + "." + rel.name; }

SchemaMap::SchemaMap(const Catalog &catalog, const MapSettings &settings) : settings_(settings) {
    if (settings_.core_label.empty()) settings_.core_label = catalog.database;
    nolva_render_options options{};
    options.width = settings_.width;
    options.height = settings_.height;
    options.emit_data_attributes = settings_.data_attributes;
    options.emit_titles = settings_.titles;
    options.show_columns = settings_.columns;
    options.show_schema_rings = settings_.schema_rings;
    options.macro_ring_opacity = -1;  // the library's default
    options.core_label = settings_.core_label.c_str();
    options.core_sublabel = settings_.core_sublabel.c_str();
    nolva_render_init(&ctx_, &options);
    try {
        add_graph(catalog);
    } catch (...) {
        nolva_render_dispose(&ctx_);
        throw;
    }
}

void SchemaMap::add_graph(const Catalog &catalog) {
    std::vector<std::string> ids;
    ids.reserve(catalog.relations.size());
    std::unordered_set<std::string> taken;
    std::vector<nolva_render_column> columns;
    for (const Relation &rel : catalog.relations) {
        std::string id = node_id(rel);
        // "a.b" + "c" and "a" + "b.c" would clash; the second gets a suffix.
        for (int n = 2; !taken.insert(id).second; ++n) id = node_id(rel) + "#" + std::to_string(n);
        ids.push_back(id);
        columns.assign(rel.columns.size(), nolva_render_column{});
        for (size_t i = 0; i < rel.columns.size(); ++i) {
            const Column &c = rel.columns[i];
            columns[i].name = text(c.name);
            columns[i].type = c.type.empty() ? nullptr : text(c.type);
            columns[i].is_primary_key = c.primary_key;
            columns[i].is_foreign_key = c.foreign_key;
            columns[i].nullable = c.nullable;
            columns[i].distinct_count = c.distinct_count;
            columns[i].null_fraction = c.null_fraction;
        }
        nolva_render_node node{};
        node.id = text(ids.back());
        node.name = text(rel.name);
        node.schema = text(rel.schema);
        node.comment = rel.has_comment ? text(rel.comment) : nullptr;
        node.kind = static_cast<int32_t>(rel.kind);
        node.row_estimate = rel.row_estimate;
        node.size_bytes = rel.size_bytes;
        node.columns = columns.empty() ? nullptr : columns.data();
        node.column_count = static_cast<uint32_t>(columns.size());
        node.fk_count = rel.fk_count;
        node.index_count = rel.index_count;
        if (nolva_render_add_node(&ctx_, &node) < 0) check("cannot add a table to the map");
    }
    for (const ForeignKey &fk : catalog.foreign_keys) {
        std::string from_columns = join(fk.from_columns), to_columns = join(fk.to_columns);
        nolva_render_edge edge{};
        edge.from_id = text(ids[fk.from]);
        edge.to_id = text(ids[fk.to]);
        edge.from_column = fk.from_columns.empty() ? nullptr : text(from_columns);
        edge.to_column = fk.to_columns.empty() ? nullptr : text(to_columns);
        edge.on_delete = fk.on_delete.empty() ? nullptr : text(fk.on_delete);
        edge.inferred = fk.inferred ? 1 : 0;
        if (!nolva_render_add_edge(&ctx_, &edge)) check("cannot add a relationship to the map");
    }
}

SchemaMap::~SchemaMap() { nolva_render_dispose(&ctx_); }

void SchemaMap::check(const char *what) const {
    if (ctx_.has_error) throw Failure(std::string(what) + ": " + ctx_.error_message);
}

void SchemaMap::layout(Progress *progress) {
    if (settings_.layout == Layout::force) {
        // Temperature and cooling 0: the library's defaults.
        run_force_layout(&ctx_, settings_.iterations, progress);
    } else {
        nolva_render_compute_layout(&ctx_);
    }
    check("cannot lay out the map");
}

void SchemaMap::write_svg(FILE *stream) const {
    if (!nolva_render_svg(&ctx_, stream)) {
        check("cannot write the map");
        throw Failure("cannot write the map");
    }
}

std::string SchemaMap::svg() {
    uint64_t length = 0;
    char *buffer = nolva_render_svg_to_buffer(&ctx_, &length);
    if (buffer == nullptr) {
        check("cannot write the map");
        throw Failure("cannot write the map");
    }
    std::string out(buffer, static_cast<size_t>(length));
    nolva_render_free_buffer(buffer);
    return out;
}

}  // namespace nolva::cli
