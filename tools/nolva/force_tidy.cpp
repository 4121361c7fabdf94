#include "force_tidy.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "map_geometry.h"

namespace nolva::cli {

namespace {

constexpr double kMargin = 32;        // canvas margin around the outermost box
constexpr double kGap = 6;            // kept between two tables' boxes
constexpr int kRelaxSteps = 160;
constexpr int kSeparateSteps = 200;

struct Body {
    double x, y;
    double left, right, up, down;  // box extents around the centre
};

// Pairs of bodies whose centres are within `reach`, through a hash grid.
template <class Visit>
void near_pairs(const std::vector<Body> &bodies, double reach, Visit &&visit) {
    std::unordered_map<uint64_t, std::vector<uint32_t>> grid;
    grid.reserve(bodies.size() * 2);
    auto cell = [reach](double v) { return static_cast<int64_t>(std::floor(v / reach)); };
    auto key = [](int64_t cx, int64_t cy) {
        return (static_cast<uint64_t>(cx) << 32) ^ static_cast<uint64_t>(cy & 0xffffffff);
    };
    for (uint32_t i = 0; i < bodies.size(); ++i) grid[key(cell(bodies[i].x), cell(bodies[i].y))].push_back(i);
    for (uint32_t i = 0; i < bodies.size(); ++i) {
        const int64_t cx = cell(bodies[i].x), cy = cell(bodies[i].y);
        for (int64_t dx = -1; dx <= 1; ++dx) {
            for (int64_t dy = -1; dy <= 1; ++dy) {
                auto it = grid.find(key(cx + dx, cy + dy));
                if (it == grid.end()) continue;
                for (uint32_t j : it->second) {
                    if (j > i) visit(i, j);
                }
            }
        }
    }
}

double footprint(const Body &b) { return (b.left + b.right + kGap) * (b.up + b.down + kGap); }

}  // namespace

uint32_t force_canvas_side(const nolva_render_ctx &ctx) {
    double area = 0;
    for (uint32_t i = 0; i < ctx.node_count; ++i) {
        const measure::Box box = table_extent(ctx.nodes[i]);
        area += (box.x1 - box.x0 + kGap) * (box.y1 - box.y0 + kGap);
    }
    const double side = std::ceil(std::sqrt(3 * area) + 2 * kMargin);
    return static_cast<uint32_t>(std::clamp(side, 512.0, 1e6));
}

void tidy_force_layout(nolva_render_ctx &ctx, uint32_t min_width, uint32_t min_height) {
    const uint32_t n = ctx.node_count;
    if (n == 0) return;
    std::vector<Body> b(n);
    double area = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const nolva_render_node &node = ctx.nodes[i];
        const measure::Box box = table_extent(node);
        b[i] = {node.x, node.y, node.x - box.x0, box.x1 - node.x, node.y - box.y0, box.y1 - node.y};
        area += footprint(b[i]);
    }
    // The natural distance between two tables: the side of the square that
    // each would get if they were packed at half density.
    const double L = std::sqrt(2 * area / n);
    std::vector<std::pair<uint32_t, uint32_t>> keys;
    for (uint32_t e = 0; e < ctx.edge_count; ++e) {
        const int32_t a = edge_end(ctx, ctx.edges[e].from_index), c = edge_end(ctx, ctx.edges[e].to_index);
        if (a >= 0 && c >= 0 && a != c) keys.push_back({static_cast<uint32_t>(a), static_cast<uint32_t>(c)});
    }
    std::vector<double> dx(n), dy(n);
    std::vector<double> sx(ctx.schema_count), sy(ctx.schema_count), sn(ctx.schema_count);
    const double reach = 2.5 * L;
    for (int step = 0; step < kRelaxSteps; ++step) {
        std::fill(dx.begin(), dx.end(), 0.0);
        std::fill(dy.begin(), dy.end(), 0.0);
        // Short-range repulsion: only neighbours push, so that a crowd keeps
        // an even density instead of flying to the edges.
        near_pairs(b, reach, [&](uint32_t i, uint32_t j) {
            double ux = b[i].x - b[j].x, uy = b[i].y - b[j].y;
            double d = std::hypot(ux, uy);
            if (d < 1e-6) {  // on one spot: a fixed nudge by their indices
                ux = 0.37 * (i + 1) - 0.13 * (j + 1);
                uy = 0.19 * (i + j + 1);
                d = std::hypot(ux, uy);
            }
            if (d >= reach) return;
            const double f = L * L / d * (1 - d / reach);
            dx[i] += f * ux / d;
            dy[i] += f * uy / d;
            dx[j] -= f * ux / d;
            dy[j] -= f * uy / d;
        });
        // Keys pull their tables together.
        for (auto [i, j] : keys) {
            const double ux = b[i].x - b[j].x, uy = b[i].y - b[j].y;
            const double d = std::hypot(ux, uy);
            if (d < 1e-6) continue;
            const double f = d / L;  // d^2 / L along the unit vector
            dx[i] -= f * ux;
            dy[i] -= f * uy;
            dx[j] += f * ux;
            dy[j] += f * uy;
        }
        // Each table towards its schema's centre, and the schemas towards
        // the common centre.
        std::fill(sx.begin(), sx.end(), 0.0);
        std::fill(sy.begin(), sy.end(), 0.0);
        std::fill(sn.begin(), sn.end(), 0.0);
        double cx = 0, cy = 0;
        for (uint32_t i = 0; i < n; ++i) {
            const int32_t s = ctx.nodes[i].schema_index;
            cx += b[i].x;
            cy += b[i].y;
            if (s < 0 || static_cast<uint32_t>(s) >= ctx.schema_count) continue;
            sx[s] += b[i].x;
            sy[s] += b[i].y;
            sn[s] += 1;
        }
        cx /= n;
        cy /= n;
        for (uint32_t i = 0; i < n; ++i) {
            const int32_t s = ctx.nodes[i].schema_index;
            double gx = cx, gy = cy;
            if (s >= 0 && static_cast<uint32_t>(s) < ctx.schema_count && sn[s] > 0) {
                gx = sx[s] / sn[s];
                gy = sy[s] / sn[s];
                dx[i] += 0.02 * (cx - gx);
                dy[i] += 0.02 * (cy - gy);
            }
            dx[i] += 0.06 * (gx - b[i].x);
            dy[i] += 0.06 * (gy - b[i].y);
        }
        // Steps shrink from a few spacings to a small fraction of one.
        const double t = L * (3.0 * (1 - static_cast<double>(step) / kRelaxSteps) + 0.05);
        for (uint32_t i = 0; i < n; ++i) {
            const double m = std::hypot(dx[i], dy[i]);
            if (m < 1e-9) continue;
            const double s = std::min(m, t) / m;
            b[i].x += dx[i] * s;
            b[i].y += dy[i] * s;
        }
    }
    double widest = 0;
    for (const Body &body : b) widest = std::max({widest, body.left + body.right, body.up + body.down});
    // Where the keys packed tables tighter than their boxes allow, the
    // whole picture grows about its centre (which keeps every crossing as
    // it is) until nine in ten of the overlapping neighbours are clear.
    std::vector<double> factors;
    near_pairs(b, widest + kGap, [&](uint32_t i, uint32_t j) {
        const double ddx = std::fabs(b[i].x - b[j].x), ddy = std::fabs(b[i].y - b[j].y);
        const double need_x = (b[i].x < b[j].x ? b[i].right + b[j].left : b[i].left + b[j].right) + kGap;
        const double need_y = (b[i].y < b[j].y ? b[i].down + b[j].up : b[i].up + b[j].down) + kGap;
        if (ddx >= need_x || ddy >= need_y) return;
        const double fx = ddx > 1e-9 ? need_x / ddx : 1e9, fy = ddy > 1e-9 ? need_y / ddy : 1e9;
        factors.push_back(std::min(fx, fy));
    });
    if (!factors.empty()) {
        const size_t k = factors.size() * 9 / 10;
        std::nth_element(factors.begin(), factors.begin() + static_cast<std::ptrdiff_t>(k), factors.end());
        const double grow = std::min(factors[k], 3.0);
        double mx = 0, my = 0;
        for (const Body &body : b) {
            mx += body.x / n;
            my += body.y / n;
        }
        for (Body &body : b) {
            body.x = mx + (body.x - mx) * grow;
            body.y = my + (body.y - my) * grow;
        }
    }
    // Boxes apart: each overlapping pair moves apart along the axis on which
    // it overlaps least, half each.
    for (int step = 0; step < kSeparateSteps; ++step) {
        bool moved = false;
        std::fill(dx.begin(), dx.end(), 0.0);
        std::fill(dy.begin(), dy.end(), 0.0);
        near_pairs(b, widest + kGap, [&](uint32_t i, uint32_t j) {
            const double ox = std::min(b[i].x + b[i].right, b[j].x + b[j].right) -
                              std::max(b[i].x - b[i].left, b[j].x - b[j].left) + kGap;
            const double oy = std::min(b[i].y + b[i].down, b[j].y + b[j].down) -
                              std::max(b[i].y - b[i].up, b[j].y - b[j].up) + kGap;
            if (ox <= 0 || oy <= 0) return;
            moved = true;
            if (ox < oy) {
                const double s = (b[i].x < b[j].x || (b[i].x == b[j].x && i < j)) ? -1 : 1;
                dx[i] += s * ox / 2;
                dx[j] -= s * ox / 2;
            } else {
                const double s = (b[i].y < b[j].y || (b[i].y == b[j].y && i < j)) ? -1 : 1;
                dy[i] += s * oy / 2;
                dy[j] -= s * oy / 2;
            }
        });
        if (!moved) break;
        for (uint32_t i = 0; i < n; ++i) {
            b[i].x += dx[i];
            b[i].y += dy[i];
        }
    }
    // Schema rings as the force layout derives them: around the members'
    // mean, reaching the farthest member, between schema_radius and 220
    // beyond it.
    std::vector<double> ring_reach(ctx.schema_count, 0);
    for (uint32_t s = 0; s < ctx.schema_count; ++s) {
        nolva_render_schema &schema = ctx.schemas[s];
        if (schema.member_count == 0) continue;
        double mx = 0, my = 0, maxr = 0, spread = 0;
        for (uint32_t j = 0; j < schema.member_count; ++j) {
            mx += b[schema.member_indices[j]].x;
            my += b[schema.member_indices[j]].y;
        }
        mx /= schema.member_count;
        my /= schema.member_count;
        for (uint32_t j = 0; j < schema.member_count; ++j) {
            const uint32_t m = schema.member_indices[j];
            spread = std::max(spread, std::hypot(b[m].x - mx, b[m].y - my));
            maxr = std::max(maxr, ctx.nodes[m].radius);
        }
        schema.cx = mx;
        schema.cy = my;
        schema.ring_radius = std::clamp(spread + maxr + 28, ctx.options.schema_radius,
                                        ctx.options.schema_radius + 220);
        // The drawn ring reaches its largest member and 64 beyond; the
        // schema's name and table count sit up to 34 below it.
        ring_reach[s] = schema.ring_radius + maxr + 64;
    }
    // The canvas around the result: every table with its name and, when
    // they are drawn, every schema ring with its name.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const Body &body : b) {
        x0 = std::min(x0, body.x - body.left);
        x1 = std::max(x1, body.x + body.right);
        y0 = std::min(y0, body.y - body.up);
        y1 = std::max(y1, body.y + body.down);
    }
    if (ctx.options.show_schema_rings) {
        for (uint32_t s = 0; s < ctx.schema_count; ++s) {
            if (ctx.schemas[s].member_count == 0) continue;
            const nolva_render_schema &schema = ctx.schemas[s];
            x0 = std::min(x0, schema.cx - ring_reach[s]);
            x1 = std::max(x1, schema.cx + ring_reach[s]);
            y0 = std::min(y0, schema.cy - ring_reach[s]);
            y1 = std::max(y1, schema.cy + ring_reach[s] + 34);
        }
    }
    const double w = std::clamp(std::max(std::ceil(x1 - x0 + 2 * kMargin), static_cast<double>(min_width)), 1.0, 1e6);
    const double h = std::clamp(std::max(std::ceil(y1 - y0 + 2 * kMargin), static_cast<double>(min_height)), 1.0, 1e6);
    // The map in the middle of the canvas, where the database core sits.
    const double ox = (w - (x1 - x0)) / 2 - x0, oy = (h - (y1 - y0)) / 2 - y0;
    for (uint32_t i = 0; i < n; ++i) {
        ctx.nodes[i].x = b[i].x + ox;
        ctx.nodes[i].y = b[i].y + oy;
    }
    for (uint32_t s = 0; s < ctx.schema_count; ++s) {
        if (ctx.schemas[s].member_count == 0) continue;
        ctx.schemas[s].cx += ox;
        ctx.schemas[s].cy += oy;
    }
    ctx.options.width = static_cast<uint32_t>(w);
    ctx.options.height = static_cast<uint32_t>(h);
}

}  // namespace nolva::cli
