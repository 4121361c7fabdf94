// Growable arrays held as (pointer, count, capacity) triples in plain C
// records. Storage comes from malloc/realloc so that records can be released
// with free() and allocation failure is an ordinary return value.
#ifndef NOLVA_COMMON_GROW_H
#define NOLVA_COMMON_GROW_H

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

namespace nolva {

// Makes room for one more element when `count` has reached `capacity`:
// the first growth allocates `first` slots, every later one doubles. The
// contents survive; new slots are zero-filled when `zero_new` is set.
// Returns false (and changes nothing) when the block cannot be allocated or
// its size would overflow.
template <class T, class Count>
[[nodiscard]] bool grow_for_one(T *&items, Count count, Count &capacity, Count first,
                                bool zero_new = false) noexcept {
    static_assert(std::is_unsigned_v<Count>);
    static_assert(std::is_trivially_copyable_v<T>);
    if (count < capacity) return true;
    Count wanted;
    if (capacity == 0) {
        wanted = first;
    } else {
        if (capacity > std::numeric_limits<Count>::max() / 2) return false;
        wanted = static_cast<Count>(capacity * 2);
    }
    if (static_cast<unsigned long long>(wanted) > SIZE_MAX / sizeof(T)) return false;
    void *grown = std::realloc(static_cast<void *>(items), static_cast<size_t>(wanted) * sizeof(T));
    if (grown == nullptr) return false;
    items = static_cast<T *>(grown);
    if (zero_new) {
        std::memset(static_cast<void *>(items + capacity), 0,
                    static_cast<size_t>(wanted - capacity) * sizeof(T));
    }
    capacity = wanted;
    return true;
}

}  // namespace nolva

#endif
