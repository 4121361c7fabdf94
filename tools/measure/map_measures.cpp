/*
 * Computes readability counts on a map's geometry: crossings among straight keys, tables stacked
 * on one spot or off the canvas, and estimated name boxes cut by the canvas edge or overlapping
 * one another. count_crossings spreads segments over a uniform grid, counting cell lists first and
 * then filling one flat array. It tests only pairs that share a cell and scores each crossing in
 * the cell that holds its point. measure builds a circle box and a name box per table, tests
 * nearby pairs through a hash grid, and to_json prints the counts as one line.
 */
#include "map_measures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

namespace nolva::measure {

size_t utf8_chars(std::string_view text) {
    size_t n = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted, so "é" (C3 A9) counts
    // once; invalid sequences are counted the same way, without checks.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

Box name_box(const Geometry &g, const Table &t) {
    // Each glyph is taken as 0.6 of the font size plus letter spacing. With the defaults that is
    // 0.6*10.35+0.5=6.71 px, so a 10-character name is 67.1 px wide and centred on label_x.
    const double advance = 0.6 * g.font_px + g.letter_spacing;
    const double w = static_cast<double>(t.label_chars) * advance;
    // Ascenders reach about 0.8 of the size above the baseline, descenders
    // about 0.25 below.
    return {t.label_x - w / 2, t.label_y - 0.8 * g.font_px, t.label_x + w / 2, t.label_y + 0.25 * g.font_px};
}

namespace {

double cross(double ax, double ay, double bx, double by, double cx, double cy) {
    // This is twice the signed area of triangle abc: positive when c lies left of the line a→b and
    // zero when the three points are collinear.
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

bool same_point(double ax, double ay, double bx, double by) {
    return std::fabs(ax - bx) < 1e-6 && std::fabs(ay - by) < 1e-6;
}

bool share_end(const Key &a, const Key &b) {
    return same_point(a.x1, a.y1, b.x1, b.y1) || same_point(a.x1, a.y1, b.x2, b.y2) ||
           same_point(a.x2, a.y2, b.x1, b.y1) || same_point(a.x2, a.y2, b.x2, b.y2);
}

// Whether the two segments cross at one point inside both; when they do,
// that point.
bool proper_crossing(const Key &a, const Key &b, double &px, double &py) {
    const double d1 = cross(a.x1, a.y1, a.x2, a.y2, b.x1, b.y1);
    const double d2 = cross(a.x1, a.y1, a.x2, a.y2, b.x2, b.y2);
    const double d3 = cross(b.x1, b.y1, b.x2, b.y2, a.x1, a.y1);
    const double d4 = cross(b.x1, b.y1, b.x2, b.y2, a.x2, a.y2);
    // Both sign tests are strict, so touching pairs, collinear pairs and an end lying on the other
    // segment are not counted as crossings.
    if (!(((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))) {
        return false;
    }
    // d3 and d4 have opposite signs, so d3-d4 is nonzero and t lies in (0,1), the fraction along a
    // at which b's line meets it.
    const double t = d3 / (d3 - d4);
    px = a.x1 + t * (a.x2 - a.x1);
    py = a.y1 + t * (a.y2 - a.y1);
    return true;
}

// A uniform grid over a rectangle; cells are numbered row by row.
struct Grid {
    double x0 = 0, y0 = 0, cw = 1, ch = 1;
    int n = 1;
    // Points outside the rectangle are clamped into the edge cells.
    int col(double x) const { return std::clamp(static_cast<int>(std::floor((x - x0) / cw)), 0, n - 1); }
    int row(double y) const { return std::clamp(static_cast<int>(std::floor((y - y0) / ch)), 0, n - 1); }
    size_t cell(int c, int r) const { return static_cast<size_t>(r) * static_cast<size_t>(n) + static_cast<size_t>(c); }
};

// Every cell that the segment passes through (corners included), in order.
template <class Visit>
void walk_cells(const Grid &g, const Key &k, Visit &&visit) {
    // Positions are in cell units. tmx and tmy are the segment parameter at which the segment next
    // crosses a vertical or horizontal cell line, and tdx and tdy are the parameter step per cell.
    const double u0 = (k.x1 - g.x0) / g.cw, v0 = (k.y1 - g.y0) / g.ch;
    const double u1 = (k.x2 - g.x0) / g.cw, v1 = (k.y2 - g.y0) / g.ch;
    int c = g.col(k.x1), r = g.row(k.y1);
    const int ce = g.col(k.x2), re = g.row(k.y2);
    const double du = u1 - u0, dv = v1 - v0;
    const int sc = du > 0 ? 1 : -1, sr = dv > 0 ? 1 : -1;
    const double inf = 1e300;
    double tdx = du != 0 ? 1 / std::fabs(du) : inf, tdy = dv != 0 ? 1 / std::fabs(dv) : inf;
    double tmx = du != 0 ? (sc > 0 ? (c + 1 - u0) : (u0 - c)) * tdx : inf;
    double tmy = dv != 0 ? (sr > 0 ? (r + 1 - v0) : (v0 - r)) * tdy : inf;
    // The Manhattan distance in cells bounds the moves; a corner move uses two of them, hence the
    // extra ++i.
    const int steps = std::abs(ce - c) + std::abs(re - r);
    visit(g.cell(c, r));
    for (int i = 0; i < steps && (c != ce || r != re); ++i) {
        if (std::fabs(tmx - tmy) < 1e-9 && c != ce && r != re) {
            // Through a corner: both side cells too, so that a crossing
            // there is found whichever cell its point rounds into.
            visit(g.cell(c + sc, r));
            visit(g.cell(c, r + sr));
            c += sc;
            r += sr;
            tmx += tdx;
            tmy += tdy;
            ++i;
        } else if (tmx < tmy) {
            c += sc;
            tmx += tdx;
        } else {
            r += sr;
            tmy += tdy;
        }
        // Rounding can carry c or r past the end cell, and clamping keeps the index inside the
        // grid.
        c = std::clamp(c, 0, g.n - 1);
        r = std::clamp(r, 0, g.n - 1);
        visit(g.cell(c, r));
    }
}

}  // namespace

uint64_t count_crossings(const std::vector<Key> &keys) {
    std::vector<const Key *> segs;
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const Key &k : keys) {
        // Loops and zero-length keys cannot cross anything, and non-finite ends would spoil the
        // bounding box.
        if (k.loop || same_point(k.x1, k.y1, k.x2, k.y2)) continue;
        if (!std::isfinite(k.x1) || !std::isfinite(k.y1) || !std::isfinite(k.x2) || !std::isfinite(k.y2)) continue;
        segs.push_back(&k);
        x0 = std::min({x0, k.x1, k.x2});
        y0 = std::min({y0, k.y1, k.y2});
        x1 = std::max({x1, k.x1, k.x2});
        y1 = std::max({y1, k.y1, k.y2});
    }
    if (segs.size() < 2) return 0;
    Grid g;
    // The grid has about one cell per segment. n = floor(sqrt(count)), capped at 1024, so 150
    // segments give a 12x12 grid.
    g.n = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(segs.size()))), 1, 1024);
    g.x0 = x0;
    g.y0 = y0;
    // The 1e-9 floor keeps a flat extent, such as all keys horizontal, from making zero-size
    // cells, and the slight growth keeps the largest coordinate inside the last cell.
    g.cw = std::max((x1 - x0) / g.n, 1e-9) * (1 + 1e-12);
    g.ch = std::max((y1 - y0) / g.n, 1e-9) * (1 + 1e-12);
    const size_t cells = static_cast<size_t>(g.n) * static_cast<size_t>(g.n);
    // Cell lists in one array: count, then fill.
    std::vector<uint32_t> start(cells + 1, 0);
    for (const Key *k : segs) walk_cells(g, *k, [&](size_t c) { ++start[c + 1]; });
    // Prefix sums turn the per-cell counts into start offsets, and start[cells] is the total.
    for (size_t c = 0; c < cells; ++c) start[c + 1] += start[c];
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    std::vector<uint32_t> members(start[cells]);
    for (uint32_t i = 0; i < segs.size(); ++i) {
        size_t last = SIZE_MAX;
        walk_cells(g, *segs[i], [&](size_t c) {
            // Repeated consecutive visits to a cell are stored once.
            if (c != last) members[fill[c]++] = i;
            last = c;
        });
    }
    uint64_t total = 0;
    for (size_t c = 0; c < cells; ++c) {
        // fill[c], not start[c+1], ends each list, because the counting pass also counted the
        // repeat visits that were not stored.
        for (uint32_t a = start[c]; a < fill[c]; ++a) {
            for (uint32_t b = a + 1; b < fill[c]; ++b) {
                const Key &ka = *segs[members[a]], &kb = *segs[members[b]];
                // Keys that share an end meet at a table, not in a crossing.
                if (members[a] == members[b] || share_end(ka, kb)) continue;
                double px = 0, py = 0;
                if (!proper_crossing(ka, kb, px, py)) continue;
                // Counted once: in the cell that holds the crossing point.
                if (g.cell(g.col(px), g.row(py)) == c) ++total;
            }
        }
    }
    return total;
}

namespace {

// Pairs of boxes within `reach` of each other, through a hash grid of that
// cell size: `test(i, j)` for i < j in neighbouring cells.
template <class Test>
void near_pairs(const std::vector<Box> &boxes, double reach, Test &&test) {
    // The floor of 1 keeps the cell size positive when every radius or name box is zero.
    reach = std::max(reach, 1.0);
    std::unordered_map<uint64_t, std::vector<uint32_t>> grid;
    auto key = [](int64_t cx, int64_t cy) {
        // This packs cx into the high 32 bits and the low 32 bits of cy into the low half.
        return (static_cast<uint64_t>(cx) << 32) ^ static_cast<uint64_t>(cy & 0xffffffff);
    };
    std::vector<std::pair<int64_t, int64_t>> at(boxes.size());
    for (uint32_t i = 0; i < boxes.size(); ++i) {
        const double cx = (boxes[i].x0 + boxes[i].x1) / 2, cy = (boxes[i].y0 + boxes[i].y1) / 2;
        if (!std::isfinite(cx) || !std::isfinite(cy)) continue;
        at[i] = {static_cast<int64_t>(std::floor(cx / reach)), static_cast<int64_t>(std::floor(cy / reach))};
        grid[key(at[i].first, at[i].second)].push_back(i);
    }
    for (uint32_t i = 0; i < boxes.size(); ++i) {
        for (int64_t dx = -1; dx <= 1; ++dx) {
            for (int64_t dy = -1; dy <= 1; ++dy) {
                auto it = grid.find(key(at[i].first + dx, at[i].second + dy));
                if (it == grid.end()) continue;
                for (uint32_t j : it->second) {
                    // Testing only j > i reports each pair once, from its lower index.
                    if (j > i) test(i, j);
                }
            }
        }
    }
}

bool inside(const Geometry &g, double x0, double y0, double x1, double y1) {
    // The bounds are inclusive, so a circle touching the canvas edge still counts as inside.
    return x0 >= g.min_x && y0 >= g.min_y && x1 <= g.min_x + g.width && y1 <= g.min_y + g.height;
}

}  // namespace

Measures measure(const Geometry &g) {
    Measures m;
    m.tables = g.tables.size();
    m.keys = g.keys.size();
    for (const Key &k : g.keys) m.loops += k.loop;
    m.crossings = count_crossings(g.keys);

    std::vector<Box> circles, names;
    double max_r = 0, max_side = 0;
    for (const Table &t : g.tables) {
        circles.push_back({t.x - t.r, t.y - t.r, t.x + t.r, t.y + t.r});
        names.push_back(name_box(g, t));
        max_r = std::max(max_r, t.r);
        max_side = std::max({max_side, names.back().x1 - names.back().x0, names.back().y1 - names.back().y0});
        if (!inside(g, t.x - t.r, t.y - t.r, t.x + t.r, t.y + t.r)) ++m.off_canvas;
        if (t.label_chars > 0 && !inside(g, names.back().x0, names.back().y0, names.back().x1, names.back().y1)) {
            ++m.names_cut;
        }
    }
    std::vector<char> stacked(g.tables.size(), 0), overlapping(g.tables.size(), 0);
    // Stacking needs a centre distance below the larger radius, which is at most max_r. Such
    // centres lie in neighbouring cells of size 2*max_r, so no stacked pair is missed.
    near_pairs(circles, 2 * max_r, [&](uint32_t i, uint32_t j) {
        const Table &a = g.tables[i], &b = g.tables[j];
        // Both tables are marked, so two tables on one spot add 2 to stacked.
        if (std::hypot(a.x - b.x, a.y - b.y) < std::max(a.r, b.r)) stacked[i] = stacked[j] = 1;
    });
    // Overlapping boxes have centres closer than max_side on each axis, so cells of that size
    // catch every overlapping pair.
    near_pairs(names, max_side, [&](uint32_t i, uint32_t j) {
        const Box &a = names[i], &b = names[j];
        // Tables with empty names have zero-width boxes and are not compared.
        if (g.tables[i].label_chars == 0 || g.tables[j].label_chars == 0) return;
        // The comparisons are strict, so boxes that merely touch do not overlap.
        if (a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1) overlapping[i] = overlapping[j] = 1;
    });
    for (size_t i = 0; i < g.tables.size(); ++i) {
        m.stacked += stacked[i];
        m.names_overlapping += overlapping[i];
    }
    return m;
}

std::string to_json(const Measures &m) {
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "{\"tables\":%zu,\"keys\":%zu,\"loops\":%zu,\"crossings\":%llu,\"stacked\":%zu,"
                  "\"off_canvas\":%zu,\"names_cut\":%zu,\"names_overlapping\":%zu}",
                  m.tables, m.keys, m.loops, static_cast<unsigned long long>(m.crossings), m.stacked,
                  m.off_canvas, m.names_cut, m.names_overlapping);
    return buf;
}

}  // namespace nolva::measure
