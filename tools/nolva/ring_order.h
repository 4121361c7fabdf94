// The order in which the map adds its tables, which is the order in which
// the ring layout seats them: schemas with many keys between them side by
// side on the big ring, and each schema's tables around its own ring so that
// its keys cross each other as little as possible and stay short.
#ifndef NOLVA_TOOLS_RING_ORDER_H
#define NOLVA_TOOLS_RING_ORDER_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "catalog.h"

namespace nolva::cli {

// The relations' indices in the order to add them: grouped by schema, the
// schemas in their order on the big ring. Deterministic; about linear in
// the size of the catalog plus a bounded amount of improvement work.
std::vector<size_t> ring_order(const Catalog &catalog);

// One ring's order: the positions 0..n-1 of a circle and the keys between
// them (pairs of positions; loops and repeated keys allowed). Returns the
// seats in circular order. `work` bounds the improvement steps.
std::vector<uint32_t> circular_order(uint32_t n, const std::vector<std::pair<uint32_t, uint32_t>> &keys,
                                     uint64_t work = 12'000'000);

// Pairs of keys whose chords cross when the n seats sit around a circle in
// `order` (keys sharing an end do not cross).
uint64_t chord_crossings(const std::vector<uint32_t> &order,
                         const std::vector<std::pair<uint32_t, uint32_t>> &keys);

}  // namespace nolva::cli

#endif
