#include "graph.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "errors.h"
#include "fixed_canvas.h"
#include "force_tidy.h"
#include "map_geometry.h"
#include "map_measures.h"
#include "ring_order.h"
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
    }
    // The ring layout seats a schema's tables in the order they are added,
    // and places the schemas in the order they first appear.
    std::vector<size_t> order;
    if (settings_.table_order == TableOrder::keys) {
        order = ring_order(catalog);
    } else {
        order.resize(catalog.relations.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    }
    for (size_t index : order) {
        const Relation &rel = catalog.relations[index];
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
        node.id = text(ids[index]);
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

namespace {

// Beyond this many tables the force layout (quadratic in the tables per
// iteration) takes too long for the automatic choice to try it.
constexpr uint32_t kAutoForceLimit = 1000;

// Lower reads better: every crossing counts, a stacked table, a table off
// the canvas or a cut name far more, an overlapping name in between.
double penalty(const measure::Measures &m) {
    return static_cast<double>(m.crossings) + 50.0 * static_cast<double>(m.stacked + m.off_canvas + m.names_cut) +
           10.0 * static_cast<double>(m.names_overlapping);
}

}  // namespace

void SchemaMap::lay_out(Layout layout, Progress *progress) {
    // The settings the layouts may change start again from the user's.
    ctx_.options.width = settings_.width == 0 ? 512 : settings_.width;
    ctx_.options.height = settings_.height == 0 ? 512 : settings_.height;
    ctx_.options.orbit_radius = 450;
    // A first ring layout settles the radii of tables and schema rings.
    nolva_render_compute_layout(&ctx_);
    if (layout == Layout::force) {
        const uint32_t side = force_canvas_side(ctx_);
        ctx_.options.width = std::max(settings_.width, side);
        ctx_.options.height = std::max(settings_.height, side);
        // Temperature and cooling 0: the library's defaults.
        run_force_layout(&ctx_, settings_.iterations, progress);
        check("cannot lay out the map");
        tidy_force_layout(ctx_, settings_.width == 0 ? 512 : settings_.width,
                          settings_.height == 0 ? 512 : settings_.height);
    } else if (!settings_.schema_rings) {
        // The ring layout keeps the canvas in this mode: make it hold the map.
        fit_fixed_canvas(ctx_);
        nolva_render_compute_layout(&ctx_);
    }
}

Layout SchemaMap::layout(Progress *progress) {
    if (settings_.layout != Layout::automatic) {
        lay_out(settings_.layout, progress);
        check("cannot lay out the map");
        return settings_.layout;
    }
    if (ctx_.node_count <= 5 || ctx_.node_count > kAutoForceLimit) {
        lay_out(Layout::ring, progress);
        check("cannot lay out the map");
        return Layout::ring;
    }
    lay_out(Layout::ring, progress);
    const double ring = penalty(measure::measure(map_geometry(ctx_)));
    lay_out(Layout::force, progress);
    const double force = penalty(measure::measure(map_geometry(ctx_)));
    // The force layout is the one in place; only the ring needs redoing.
    if (force < ring) return Layout::force;
    lay_out(Layout::ring, progress);
    check("cannot lay out the map");
    return Layout::ring;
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
