#include "ring_order.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <numeric>
#include <string>
#include <unordered_map>

namespace nolva::cli {

namespace {

using Keys = std::vector<std::pair<uint32_t, uint32_t>>;
using Adjacency = std::vector<std::vector<uint32_t>>;

Adjacency adjacency(uint32_t n, const Keys &keys) {
    Adjacency adj(n);
    for (auto [a, b] : keys) {
        if (a == b || a >= n || b >= n) continue;  // a loop crosses nothing
        adj[a].push_back(b);
        adj[b].push_back(a);
    }
    return adj;
}

// A first order from the keys' connections: each connected group in
// depth-first order from its best-connected seat, so that a tree of keys
// is drawn without any crossing and every subtree sits on one arc. Larger
// groups first; seats without keys together at the end.
// `hubs_first` visits a seat's best-connected neighbours first, otherwise
// its least-connected ones (a second start for the improvement).
std::vector<uint32_t> connected_order(const Adjacency &adj, bool hubs_first, uint32_t skip_roots) {
    const uint32_t n = static_cast<uint32_t>(adj.size());
    auto by_degree = [&](uint32_t a, uint32_t b) {
        return adj[a].size() != adj[b].size() ? adj[a].size() > adj[b].size() : a < b;
    };
    auto by_degree_up = [&](uint32_t a, uint32_t b) {
        return adj[a].size() != adj[b].size() ? adj[a].size() < adj[b].size() : a < b;
    };
    std::vector<uint32_t> seeds(n);
    std::iota(seeds.begin(), seeds.end(), 0u);
    std::stable_sort(seeds.begin(), seeds.end(), by_degree);
    // Another start: the first seeds move to the back, so that the largest
    // group's walk begins at a lesser hub.
    if (skip_roots > 0 && skip_roots < n) std::rotate(seeds.begin(), seeds.begin() + skip_roots, seeds.end());
    std::vector<char> seen(n, 0);
    std::vector<std::vector<uint32_t>> groups;
    std::vector<std::pair<uint32_t, size_t>> stack;  // seat, next neighbour
    std::vector<std::vector<uint32_t>> sorted(n);
    for (uint32_t v = 0; v < n; ++v) {
        sorted[v] = adj[v];
        if (hubs_first) {
            std::sort(sorted[v].begin(), sorted[v].end(), by_degree);
        } else {
            std::sort(sorted[v].begin(), sorted[v].end(), by_degree_up);
        }
        sorted[v].erase(std::unique(sorted[v].begin(), sorted[v].end()), sorted[v].end());
    }
    std::vector<uint32_t> lonely;
    for (uint32_t s : seeds) {
        if (seen[s]) continue;
        if (adj[s].empty()) {
            lonely.push_back(s);
            seen[s] = 1;
            continue;
        }
        groups.emplace_back();
        std::vector<uint32_t> &group = groups.back();
        seen[s] = 1;
        group.push_back(s);
        stack.push_back({s, 0});
        while (!stack.empty()) {
            auto &[v, next] = stack.back();
            if (next == sorted[v].size()) {
                stack.pop_back();
                continue;
            }
            const uint32_t w = sorted[v][next++];
            if (seen[w]) continue;
            seen[w] = 1;
            group.push_back(w);
            stack.push_back({w, 0});
        }
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto &a, const auto &b) { return a.size() > b.size(); });
    std::sort(lonely.begin(), lonely.end());
    std::vector<uint32_t> order;
    order.reserve(n);
    for (const auto &g : groups) order.insert(order.end(), g.begin(), g.end());
    order.insert(order.end(), lonely.begin(), lonely.end());
    return order;
}

// Sifting: each seat in turn walks once around the circle, past every other
// seat, and stays where its keys crossed fewest others (then: were
// shortest). Moving x past its clockwise neighbour y changes only the
// crossings between x's keys and y's keys: each such pair with distinct far
// ends flips, crossing before exactly when x's far end comes before y's,
// counted clockwise from y.
class Sifter {
public:
    Sifter(const Adjacency &adj, std::vector<uint32_t> &order, uint64_t &work)
        : adj_(adj), order_(order), work_(work), n_(static_cast<uint32_t>(order.size())), pos_(n_) {
        for (uint32_t i = 0; i < n_; ++i) pos_[order_[i]] = i;
    }

    // One pass over the seats, best-connected first; false when no seat moved.
    bool pass(uint32_t window) {
        std::vector<uint32_t> seats(n_);
        std::iota(seats.begin(), seats.end(), 0u);
        std::stable_sort(seats.begin(), seats.end(),
                         [&](uint32_t a, uint32_t b) { return adj_[a].size() > adj_[b].size(); });
        bool moved = false;
        for (uint32_t v : seats) {
            if (adj_[v].empty()) continue;
            if (work_ == 0) break;
            moved |= sift(v, window);
        }
        return moved;
    }

private:
    uint32_t rel(uint32_t seat, uint32_t from) const { return (pos_[seat] + n_ - pos_[from]) % n_; }
    uint32_t chord(uint32_t a, uint32_t b) const {
        uint32_t d = pos_[a] > pos_[b] ? pos_[a] - pos_[b] : pos_[b] - pos_[a];
        return std::min(d, n_ - d);
    }

    // Change of (crossings, length) when x, just before y, moves past y.
    std::pair<int64_t, int64_t> delta(uint32_t x, uint32_t y) {
        far_x_.clear();
        far_y_.clear();
        for (uint32_t a : adj_[x]) {
            if (a != y) far_x_.push_back(rel(a, y));
        }
        for (uint32_t b : adj_[y]) {
            if (b != x) far_y_.push_back(rel(b, y));
        }
        std::sort(far_x_.begin(), far_x_.end());
        std::sort(far_y_.begin(), far_y_.end());
        work_ -= std::min<uint64_t>(work_, 1 + far_x_.size() + far_y_.size());
        int64_t change = 0;
        // For each far end of x: y's far ends after it cross now (-1 each),
        // those before it will cross (+1 each); equal ends never cross.
        size_t below = 0, upto = 0;
        for (uint32_t a : far_x_) {
            while (below < far_y_.size() && far_y_[below] < a) ++below;
            while (upto < far_y_.size() && far_y_[upto] <= a) ++upto;
            change += static_cast<int64_t>(below) - static_cast<int64_t>(far_y_.size() - upto);
        }
        // Length: x moves one seat on, y one seat back.
        int64_t length = 0;
        const uint32_t px = pos_[x], py = pos_[y];
        auto lengths = [&](uint32_t s) {
            int64_t sum = 0;
            for (uint32_t t : adj_[s]) {
                if (t != x && t != y) sum += chord(s, t);
            }
            return sum;
        };
        length -= lengths(x) + lengths(y);
        pos_[x] = py;
        pos_[y] = px;
        length += lengths(x) + lengths(y);
        pos_[x] = px;
        pos_[y] = py;
        return {change, length};
    }

    void swap_forward(uint32_t x) {
        const uint32_t p = pos_[x], q = (p + 1) % n_;
        const uint32_t y = order_[q];
        std::swap(order_[p], order_[q]);
        pos_[x] = q;
        pos_[y] = p;
    }
    void swap_backward(uint32_t x) {
        const uint32_t p = pos_[x], q = (p + n_ - 1) % n_;
        const uint32_t y = order_[q];
        std::swap(order_[p], order_[q]);
        pos_[x] = q;
        pos_[y] = p;
    }

    // Walks v forward (and, on a window, backward) and keeps the best place.
    bool sift(uint32_t v, uint32_t window) {
        const uint32_t forward = std::min(window, n_ - 1);
        std::pair<int64_t, int64_t> total{0, 0}, best{0, 0};
        int64_t best_steps = 0;
        for (uint32_t s = 1; s <= forward && work_ > 0; ++s) {
            const uint32_t y = order_[(pos_[v] + 1) % n_];
            auto [c, l] = delta(v, y);
            total.first += c;
            total.second += l;
            swap_forward(v);
            if (total < best) {
                best = total;
                best_steps = s;
            }
        }
        for (uint32_t s = 0; s < forward; ++s) swap_backward(v);  // back home
        if (window < n_ - 1) {
            total = {0, 0};
            for (uint32_t s = 1; s <= window && work_ > 0; ++s) {
                const uint32_t y = order_[(pos_[v] + n_ - 1) % n_];
                auto [c, l] = delta(y, v);
                total.first += c;
                total.second += l;
                swap_backward(v);
                if (total < best) {
                    best = total;
                    best_steps = -static_cast<int64_t>(s);
                }
            }
            for (uint32_t s = 0; s < window; ++s) swap_forward(v);
        }
        for (int64_t s = 0; s < best_steps; ++s) swap_forward(v);
        for (int64_t s = 0; s > best_steps; --s) swap_backward(v);
        return best_steps != 0;
    }

    const Adjacency &adj_;
    std::vector<uint32_t> &order_;
    uint64_t &work_;
    uint32_t n_;
    std::vector<uint32_t> pos_;
    std::vector<uint32_t> far_x_, far_y_;
};

}  // namespace

std::vector<uint32_t> circular_order(uint32_t n, const Keys &keys, uint64_t work) {
    const Adjacency adj = adjacency(n, keys);
    if (n < 4) return connected_order(adj, true, 0);
    // A seat walks the whole ring on rings of a few thousand seats; on
    // larger ones it looks a bounded distance either way.
    const uint32_t window = n <= 4000 ? n - 1 : 400;
    // Several starts (walks from the three best-connected seats, visiting
    // hubs or leaves first; two on large rings), each improved with its
    // share of the work; the one with fewest crossings wins, on a tie the
    // earlier.
    std::vector<uint32_t> best;
    uint64_t best_crossings = 0;
    const uint32_t starts = n <= 4000 ? 6 : 2;
    for (uint32_t start = 0; start < starts; ++start) {
        const bool hubs_first = start % 2 == 0;
        std::vector<uint32_t> order = connected_order(adj, hubs_first, start / 2);
        uint64_t budget = work / starts;
        Sifter sifter(adj, order, budget);
        for (int round = 0; round < 12 && budget > 0; ++round) {
            if (!sifter.pass(window)) break;
        }
        const uint64_t crossings = chord_crossings(order, keys);
        if (best.empty() || crossings < best_crossings) {
            best = std::move(order);
            best_crossings = crossings;
        }
    }
    return best;
}

uint64_t chord_crossings(const std::vector<uint32_t> &order, const Keys &keys) {
    const uint32_t n = static_cast<uint32_t>(order.size());
    std::vector<uint32_t> pos(n);
    for (uint32_t i = 0; i < n; ++i) pos[order[i]] = i;
    std::vector<std::pair<uint32_t, uint32_t>> chords;
    for (auto [a, b] : keys) {
        if (a >= n || b >= n || a == b) continue;
        chords.push_back(std::minmax(pos[a], pos[b]));
    }
    std::sort(chords.begin(), chords.end());
    // Chords (a, b) and (c, d) cross when c < a < d < b: by increasing left
    // end, count the earlier chords whose right end lies strictly inside.
    std::vector<uint64_t> tree(n + 1, 0);
    auto add = [&](uint32_t i) {
        for (++i; i <= n; i += i & (~i + 1)) ++tree[i];
    };
    auto upto = [&](uint32_t i) {  // chords with right end < i
        uint64_t s = 0;
        for (; i > 0; i -= i & (~i + 1)) s += tree[i];
        return s;
    };
    uint64_t total = 0;
    for (size_t i = 0; i < chords.size();) {
        size_t j = i;
        while (j < chords.size() && chords[j].first == chords[i].first) ++j;
        for (size_t k = i; k < j; ++k) total += upto(chords[k].second) - upto(chords[k].first + 1);
        for (size_t k = i; k < j; ++k) add(chords[k].second);
        i = j;
    }
    return total;
}

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

// Turns (and if that suits better, mirrors) one schema's circular order so
// that tables with keys to other schemas face those schemas. Seat p of m
// sits at angle 2πp/m + phase; turning by r seats adds 2πr/m to every
// angle, so the agreement of all tables with their pulls is the real part of
// e^{i2πr/m}·Z with one complex sum Z, best at r ≈ -arg(Z)·m/2π. Neither
// turning nor mirroring changes which keys of the schema cross.
void turn_towards_keys(std::vector<uint32_t> &order, const std::vector<size_t> &members,
                       const std::vector<std::complex<double>> &pull, double phase) {
    const uint32_t m = static_cast<uint32_t>(order.size());
    if (m < 2) return;
    auto sum = [&](const std::vector<uint32_t> &o) {
        std::complex<double> z = 0;
        for (uint32_t p = 0; p < m; ++p) {
            const std::complex<double> u = pull[members[o[p]]];
            if (u != 0.0) z += std::conj(u) * std::polar(1.0, kTwoPi * p / m + phase);
        }
        return z;
    };
    std::vector<uint32_t> mirrored(order.rbegin(), order.rend());
    const std::complex<double> z = sum(order), zm = sum(mirrored);
    if (std::abs(z) < 1e-9 && std::abs(zm) < 1e-9) return;
    const bool mirror = std::abs(zm) > std::abs(z) + 1e-9;
    const std::complex<double> best = mirror ? zm : z;
    const std::vector<uint32_t> base = mirror ? mirrored : order;
    const double turns = -std::arg(best) / kTwoPi * m;
    const int64_t r = ((static_cast<int64_t>(std::llround(turns)) % m) + m) % m;
    for (uint32_t p = 0; p < m; ++p) order[(p + static_cast<uint64_t>(r)) % m] = base[p];
}

}  // namespace

std::vector<size_t> ring_order(const Catalog &catalog) {
    // Schemas in order of first appearance, with their relations.
    std::map<std::string, uint32_t> schema_index;
    std::vector<std::vector<size_t>> members;
    std::vector<uint32_t> schema_of(catalog.relations.size());
    std::vector<uint32_t> seat(catalog.relations.size());
    for (size_t i = 0; i < catalog.relations.size(); ++i) {
        auto [it, added] = schema_index.emplace(catalog.relations[i].schema, static_cast<uint32_t>(members.size()));
        if (added) members.emplace_back();
        schema_of[i] = it->second;
        seat[i] = static_cast<uint32_t>(members[it->second].size());
        members[it->second].push_back(i);
    }
    const uint32_t schemas = static_cast<uint32_t>(members.size());
    std::vector<Keys> inner(schemas);
    std::map<std::pair<uint32_t, uint32_t>, uint64_t> between;
    for (const ForeignKey &fk : catalog.foreign_keys) {
        if (fk.from >= schema_of.size() || fk.to >= schema_of.size()) continue;
        const uint32_t a = schema_of[fk.from], b = schema_of[fk.to];
        if (a == b) {
            inner[a].push_back({seat[fk.from], seat[fk.to]});
        } else {
            ++between[std::minmax(a, b)];
        }
    }
    // The big ring: a chain grown at either end by the schema with the most
    // keys to that end (ties: first in the catalog), starting from the
    // schema with the most keys to others.
    std::vector<uint64_t> weight_sum(schemas, 0);
    std::vector<std::unordered_map<uint32_t, uint64_t>> weight(schemas);
    for (const auto &[pair, w] : between) {
        weight[pair.first][pair.second] = w;
        weight[pair.second][pair.first] = w;
        weight_sum[pair.first] += w;
        weight_sum[pair.second] += w;
    }
    std::vector<uint32_t> chain;
    if (schemas > 0) {
        uint32_t first = 0;
        for (uint32_t s = 1; s < schemas; ++s) {
            if (weight_sum[s] > weight_sum[first]) first = s;
        }
        std::vector<char> placed(schemas, 0);
        std::vector<uint32_t> front{first}, back;  // chain = reverse(front) + back
        placed[first] = 1;
        uint32_t left = first, right = first;
        // Only the schemas with keys to an end can beat the rest, which
        // have weight 0 and come in catalog order: each step looks at the
        // two ends' neighbours, so the chain costs the keys between schemas.
        uint32_t next_free = 0;
        auto weight_to = [&](uint32_t s, uint32_t end) {
            auto it = weight[s].find(end);
            return it == weight[s].end() ? uint64_t{0} : it->second;
        };
        for (uint32_t step = 1; step < schemas; ++step) {
            uint32_t best = schemas;
            uint64_t best_w = 0;
            bool at_left = false;
            for (uint32_t end : {left, right}) {
                for (const auto &[s, w] : weight[end]) {
                    if (placed[s] || w == 0) continue;
                    const uint64_t l = weight_to(s, left), r = weight_to(s, right);
                    const uint64_t m = std::max(l, r);
                    if (m > best_w || (m == best_w && s < best)) {
                        best = s;
                        best_w = m;
                        at_left = l > r;
                    }
                }
            }
            if (best == schemas) {
                while (placed[next_free]) ++next_free;
                best = next_free;
            }
            placed[best] = 1;
            if (at_left) {
                front.push_back(best);
                left = best;
            } else {
                back.push_back(best);
                right = best;
            }
        }
        chain.assign(front.rbegin(), front.rend());
        chain.insert(chain.end(), back.begin(), back.end());
    }
    // Where each schema sits on the big ring: the ring layout puts the k-th
    // schema at angle 2πk/S - π/2 and its first table at 0.28k - π/2.
    std::vector<uint32_t> slot(schemas);
    for (uint32_t k = 0; k < schemas; ++k) slot[chain[k]] = k;
    // For each table, the sum of the directions in which its keys to other
    // schemas leave (from its schema's centre towards the other's).
    std::vector<std::complex<double>> pull(catalog.relations.size());
    if (schemas > 1) {
        auto centre = [&](uint32_t k) { return std::polar(1.0, kTwoPi * k / schemas - kPi / 2); };
        for (const ForeignKey &fk : catalog.foreign_keys) {
            if (fk.from >= schema_of.size() || fk.to >= schema_of.size()) continue;
            const uint32_t a = slot[schema_of[fk.from]], b = slot[schema_of[fk.to]];
            if (a == b) continue;
            const std::complex<double> towards = centre(b) - centre(a);
            pull[fk.from] += towards / std::abs(towards);
            pull[fk.to] -= towards / std::abs(towards);
        }
    }
    std::vector<size_t> out;
    out.reserve(catalog.relations.size());
    for (uint32_t k = 0; k < schemas; ++k) {
        const uint32_t s = chain[k];
        const uint32_t m = static_cast<uint32_t>(members[s].size());
        std::vector<uint32_t> order = circular_order(m, inner[s]);
        turn_towards_keys(order, members[s], pull, 0.28 * k - kPi / 2);
        for (uint32_t k2 : order) out.push_back(members[s][k2]);
    }
    return out;
}

}  // namespace nolva::cli
