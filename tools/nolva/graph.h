// Turns a Catalog into a render context of the library: one node per
// relation, one edge per relationship; runs the chosen layout and writes the
// SVG. Library failures become Failure exceptions with the context's message.
#ifndef NOLVA_TOOLS_GRAPH_H
#define NOLVA_TOOLS_GRAPH_H

#include <cstdint>
#include <cstdio>
#include <string>

#include <nolva_render.h>

#include "catalog.h"

namespace nolva::cli {

// `automatic` lays the map out both ways and keeps the one that reads
// better by the readability measures (ring alone for maps too large for
// the force layout).
enum class Layout { ring, force, automatic };
// The order of the tables on their rings: untangled by their keys, or as
// the catalog lists them.
class Progress;

enum class TableOrder { keys, catalog };

struct MapSettings {
    uint32_t width = 0;    // 0: the library's default canvas
    uint32_t height = 0;
    bool titles = true;
    bool data_attributes = true;
    bool columns = true;
    bool schema_rings = true;
    std::string core_label;       // the database's name unless given
    std::string core_sublabel = "nolva core";
    Layout layout = Layout::automatic;
    TableOrder table_order = TableOrder::keys;
    uint32_t iterations = 300;    // force layout only
};

class SchemaMap {
public:
    SchemaMap(const Catalog &catalog, const MapSettings &settings);
    ~SchemaMap();
    SchemaMap(const SchemaMap &) = delete;
    SchemaMap &operator=(const SchemaMap &) = delete;

    // Runs the chosen layout, the force layout reporting its cost and
    // progress on `progress` when that is given; returns the one used (ring
    // or force).
    Layout layout(Progress *progress = nullptr);
    void write_svg(FILE *stream) const;
    std::string svg();

    const nolva_render_ctx &context() const { return ctx_; }
    // The node id of a relation: "schema.name" (made unique if two clash).
    static std::string node_id(const Relation &rel);

private:
    void add_graph(const Catalog &catalog);
    void lay_out(Layout layout, Progress *progress);
    void check(const char *what) const;

    MapSettings settings_;  // the context borrows the label strings from here
    nolva_render_ctx ctx_{};
};

}  // namespace nolva::cli

#endif
