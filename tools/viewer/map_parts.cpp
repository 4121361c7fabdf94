// Cutting a map into its drawing and its tables' column orbits. The markers
// are the lines the library writes; the viewer's script inserts orbits by
// the same rule (before the table's name label, else before the next table).
#include "viewer/map_parts.h"

namespace nolva::viewer {

namespace {

// Each marker begins with the newline and indentation the library writes before that line, so a
// match depends on the exact layout, and the same element indented differently is not found.
constexpr std::string_view kNodes = "\n  <g id=\"table_nodes\">";
constexpr std::string_view kNode = "\n    <g class=\"system-node-wrap\"";
constexpr std::string_view kColumns = "\n      <circle class=\"col-orbit\"";
constexpr std::string_view kName = "\n    <text class=\"hash\"";
// The close of the table group followed by the end of the SVG; find_runs takes its last
// occurrence, so a group that closes earlier in the map is not taken for it.
constexpr std::string_view kEnd = "\n  </g>\n</svg>";

constexpr std::size_t npos = std::string_view::npos;

// Where the tables' runs lie: [first node, end of the last run).
struct Runs {
    std::size_t first, close;
};

// Returns nothing when the table group's opening or the map's end is missing, when the end comes
// before the opening, or when no table wrap lies between them, so a map with no tables is never
// cut.
std::optional<Runs> find_runs(std::string_view text) {
    std::size_t open = text.find(kNodes);
    std::size_t close = text.rfind(kEnd);
    if (open == npos || close == npos || close < open) return std::nullopt;
    std::size_t first = text.find(kNode, open);
    if (first == npos || first > close) return std::nullopt;
    return Runs{first, close};
}

// The start of the run after the one starting at `at`, or `close`.
std::size_t next_run(std::string_view text, std::size_t at, std::size_t close) {
    // Searching from just past the marker at `at` keeps it from finding itself, and a wrap found
    // beyond `close` counts as none.
    std::size_t next = text.find(kNode, at + kNode.size());
    return next == npos || next > close ? close : next;
}

// Hands the pieces of the joined map, in order, to `sink` (which returns
// false to stop); returns whether the parts fit together.
template <class Sink>
bool join_pieces(std::string_view base, std::span<const std::string_view> columns, Sink &&sink) {
    std::optional<Runs> runs = find_runs(base);
    // Without runs the base goes out whole, and only when there are no orbits to put back.
    if (!runs) return columns.empty() && sink(base);
    if (!sink(base.substr(0, runs->first))) return false;
    std::size_t table = 0;
    // `table` counts runs, so `columns` must hold exactly one entry per run: too few fails inside
    // the loop and too many fails at the end.
    for (std::size_t at = runs->first; at != runs->close; ++table) {
        std::size_t next = next_run(base, at, runs->close);
        if (table == columns.size()) return false;
        std::string_view run = base.substr(at, next - at);
        if (columns[table].empty()) {
            if (!sink(run)) return false;
        } else {
            std::size_t name = run.find(kName);
            if (name == npos) return false;
            if (!sink(run.substr(0, name)) || !sink(columns[table]) || !sink(run.substr(name))) return false;
        }
        at = next;
    }
    return table == columns.size() && sink(base.substr(runs->close));
}

}  // namespace

std::optional<MapParts> split_map(std::string_view svg) {
    std::optional<Runs> runs = find_runs(svg);
    if (!runs) return std::nullopt;
    MapParts parts;
    parts.base.reserve(svg.size() / 4);
    parts.base.append(svg.substr(0, runs->first));
    for (std::size_t at = runs->first; at != runs->close;) {
        std::size_t next = next_run(svg, at, runs->close);
        std::string_view run = svg.substr(at, next - at);
        // A run's orbits start at its first orbit circle and end at the first name label after it;
        // a run without an orbit gets an empty entry, so `columns` stays one per table.
        std::size_t orbit = run.find(kColumns);
        if (orbit == npos) {
            parts.base.append(run);
            parts.columns.emplace_back();
        } else {
            std::size_t name = run.find(kName, orbit);
            if (name == npos) return std::nullopt;
            parts.base.append(run.substr(0, orbit));
            parts.base.append(run.substr(name));
            // The entry is a view into `svg`, so the parts can be used only while the caller's
            // buffer lives.
            parts.columns.push_back(run.substr(orbit, name - orbit));
        }
        at = next;
    }
    parts.base.append(svg.substr(runs->close));
    // The cut is kept only if it undoes itself: a name label inside a head,
    // or a table marker inside orbits, would put them back elsewhere.
    // (Compared piece by piece, without a second copy of the map.)
    std::size_t pos = 0;
    // Example: a run of wrap, head, orbits, label and rest leaves wrap, head, label and rest in
    // base; if the head itself held a label, join_pieces would put the orbits before it, a piece
    // would differ from `svg`, and the cut is refused.
    bool same = join_pieces(parts.base, parts.columns, [&](std::string_view piece) {
        if (svg.substr(pos, piece.size()) != piece) return false;
        pos += piece.size();
        return true;
    });
    if (!same || pos != svg.size()) return std::nullopt;
    return parts;
}

std::optional<std::string> join_map(std::string_view base, std::span<const std::string_view> columns) {
    std::size_t size = base.size();
    for (std::string_view c : columns) size += c.size();
    std::string out;
    out.reserve(size);
    if (!join_pieces(base, columns, [&](std::string_view piece) { out.append(piece); return true; })) {
        return std::nullopt;
    }
    return out;
}

}  // namespace nolva::viewer

namespace nolva::viewer {

namespace {

constexpr std::string_view kEdges = "\n  <g id=\"fk_edges\">";
constexpr std::string_view kEdge = "\n    <g class=\"system-edge-wrap\"";
// The edge group's close followed at once by the table group's opening, so keys are cut only when
// the edge group ends right before the tables.
constexpr std::string_view kEdgesEnd = "\n  </g>\n  <g id=\"table_nodes\">";

// Cuts [first, close) of `text` into pieces, each starting with `marker`.
std::vector<std::string_view> cut_at(std::string_view text, std::size_t first, std::size_t close,
                                     std::string_view marker) {
    std::vector<std::string_view> pieces;
    for (std::size_t at = first; at < close;) {
        std::size_t next = text.find(marker, at + marker.size());
        if (next == npos || next > close) next = close;
        pieces.push_back(text.substr(at, next - at));
        at = next;
    }
    return pieces;
}

template <class Sink>
bool join_layer_pieces(std::string_view skeleton, std::size_t keys_at, std::span<const std::string_view> keys,
                       std::size_t tables_at, std::span<const std::string_view> tables, Sink &&sink) {
    // The offsets may come from a page, so they are checked to be in order and within the skeleton
    // before substr, which throws for a start past the end.
    if (keys_at > tables_at || tables_at > skeleton.size()) return false;
    if (!sink(skeleton.substr(0, keys_at))) return false;
    for (std::string_view k : keys) {
        if (!sink(k)) return false;
    }
    if (!sink(skeleton.substr(keys_at, tables_at - keys_at))) return false;
    for (std::string_view t : tables) {
        if (!sink(t)) return false;
    }
    return sink(skeleton.substr(tables_at));
}

}  // namespace

std::optional<MapLayers> split_layers(std::string_view base) {
    std::optional<Runs> runs = find_runs(base);
    if (!runs) return std::nullopt;
    MapLayers layers;
    // Both key ends default to the first table's start, an empty range, so a map with no cuttable
    // keys keeps any edge group in the skeleton and gets keys_at equal to tables_at.
    std::size_t keys_first = runs->first, keys_close = runs->first;
    std::size_t edges = base.find(kEdges);
    if (edges != npos && edges < runs->first) {
        std::size_t first = base.find(kEdge, edges);
        std::size_t close = base.find(kEdgesEnd, edges);
        // An edge group whose close is missing or lies past the first table fails the whole split
        // rather than being cut across the tables.
        if (close == npos || close > runs->first) return std::nullopt;
        if (first != npos && first < close) {
            keys_first = first;
            keys_close = close;
            layers.keys = cut_at(base, first, close, kEdge);
        }
    }
    layers.tables = cut_at(base, runs->first, runs->close, kNode);
    layers.skeleton.reserve(base.size() / 16);
    layers.skeleton.append(base.substr(0, keys_first));
    // Example: with 100 bytes before the first key, 40 bytes of keys and 20 bytes between them and
    // the first table, keys_at is 100 and tables_at is 120.
    layers.keys_at = layers.skeleton.size();
    layers.skeleton.append(base.substr(keys_close, runs->first - keys_close));
    layers.tables_at = layers.skeleton.size();
    layers.skeleton.append(base.substr(runs->close));
    std::size_t pos = 0;
    bool same = join_layer_pieces(layers.skeleton, layers.keys_at, layers.keys, layers.tables_at, layers.tables,
                                  [&](std::string_view piece) {
                                      if (base.substr(pos, piece.size()) != piece) return false;
                                      pos += piece.size();
                                      return true;
                                  });
    if (!same || pos != base.size()) return std::nullopt;
    return layers;
}

std::optional<std::string> join_layers(std::string_view skeleton, std::size_t keys_at,
                                       std::span<const std::string_view> keys, std::size_t tables_at,
                                       std::span<const std::string_view> tables) {
    std::string out;
    std::size_t size = skeleton.size();
    for (std::string_view k : keys) size += k.size();
    for (std::string_view t : tables) size += t.size();
    out.reserve(size);
    if (!join_layer_pieces(skeleton, keys_at, keys, tables_at, tables, [&](std::string_view piece) {
            out.append(piece);
            return true;
        })) {
        return std::nullopt;
    }
    return out;
}

}  // namespace nolva::viewer
