// Readability measures of a drawn schema map, counted on its geometry:
// key crossings, tables stacked on one spot or off the canvas, table names
// cut by the canvas edge or overlapping another name. The geometry comes
// from a map's SVG (svg_geometry.h), from a render context before it is
// written, or from another program's layout of the same graph.
#ifndef NOLVA_TOOLS_MAP_MEASURES_H
#define NOLVA_TOOLS_MAP_MEASURES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nolva::measure {

// The name under a table is drawn in the stylesheet's name font: 9px
// monospace scaled by 1.15, with 0.5px letter spacing. Its box is estimated
// from the font size and the number of characters.
constexpr double kNameFontPx = 10.35;
constexpr double kNameLetterSpacing = 0.5;

struct Table {
    double x = 0, y = 0, r = 0;       // the node's circle
    double label_x = 0, label_y = 0;  // the name's anchor (middle) and baseline
    size_t label_chars = 0;           // characters of the name
};

// A drawn key: a straight segment between two table centres, or a loop on
// one table's rim (not a segment; it crosses nothing).
struct Key {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool loop = false;
};

struct Geometry {
    double min_x = 0, min_y = 0, width = 0, height = 0;  // the canvas (viewBox)
    double font_px = kNameFontPx;
    double letter_spacing = kNameLetterSpacing;
    std::vector<Table> tables;
    std::vector<Key> keys;
};

struct Measures {
    size_t tables = 0;
    size_t keys = 0;           // every drawn key, loops included
    size_t loops = 0;          // keys from a table to itself
    uint64_t crossings = 0;    // pairs of straight keys that cross, not at a shared end
    size_t stacked = 0;        // tables whose centre lies inside another table's circle
    size_t off_canvas = 0;     // tables whose circle is not wholly on the canvas
    size_t names_cut = 0;      // names whose box is not wholly on the canvas
    size_t names_overlapping = 0;  // names whose box overlaps another name's box
};

// Characters of a UTF-8 text (bytes that do not continue a character).
size_t utf8_chars(std::string_view text);

// The estimated box of a table's name: [x0, x1] x [y0, y1].
struct Box {
    double x0, y0, x1, y1;
};
Box name_box(const Geometry &g, const Table &t);

// Pairs of straight keys that cross, leaving out pairs that share an end.
// A uniform grid keeps it near-linear on maps whose keys are short; every
// crossing is enumerated, so a map with many crossings costs as many tests.
uint64_t count_crossings(const std::vector<Key> &keys);

Measures measure(const Geometry &g);

// One line of JSON.
std::string to_json(const Measures &m);

}  // namespace nolva::measure

#endif
