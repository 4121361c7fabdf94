// A hash index over the positions of an array, built for the length of one
// parse: it answers "which stored element matches this one?" in expected
// constant time where a scan of the whole array would be linear.
//
// The index holds only positions and hashes; equality is decided by the
// caller against its own array. Storage comes from malloc. When the index
// cannot grow (or a position no longer fits in 32 bits) it frees itself and
// reports `usable() == false` from then on; the caller then scans its array,
// which gives the same answers more slowly.
#ifndef NOLVA_SIGIL_INDEX_H
#define NOLVA_SIGIL_INDEX_H

#include <cstdint>
#include <cstdlib>
#include <string_view>

class SpIndex {
public:
    SpIndex() = default;
    SpIndex(const SpIndex &) = delete;
    SpIndex &operator=(const SpIndex &) = delete;
    ~SpIndex() { release(); }

    bool usable() const noexcept { return !failed_; }

    // Position of the first element with hash `hash` for which `same(pos)`
    // holds, or -1. Only meaningful while usable().
    template <class Same>
    int64_t find(uint32_t hash, Same &&same) const noexcept {
        if (slots_ == nullptr) return -1;
        for (uint64_t i = hash & mask_;; i = (i + 1) & mask_) {
            const Slot &s = slots_[i];
            if (s.pos_plus_one == 0) return -1;
            if (s.hash == hash && same(static_cast<uint64_t>(s.pos_plus_one - 1))) {
                return static_cast<int64_t>(s.pos_plus_one - 1);
            }
        }
    }

    // Records that the element at `pos` has hash `hash`. On failure the
    // index becomes unusable.
    void insert(uint32_t hash, uint64_t pos) noexcept {
        if (failed_) return;
        if (pos >= UINT32_MAX || !reserve_one()) {
            release();
            failed_ = true;
            return;
        }
        place(slots_, mask_, hash, static_cast<uint32_t>(pos + 1));
        ++used_;
    }

    void release() noexcept {
        std::free(slots_);
        slots_ = nullptr;
        mask_ = 0;
        used_ = 0;
    }

private:
    struct Slot {
        uint32_t pos_plus_one;  // 0: empty
        uint32_t hash;
    };

    static void place(Slot *slots, uint64_t mask, uint32_t hash, uint32_t pos_plus_one) noexcept {
        uint64_t i = hash & mask;
        while (slots[i].pos_plus_one != 0) i = (i + 1) & mask;
        slots[i] = Slot{pos_plus_one, hash};
    }

    // Keeps the load at or below seven eighths: the stored hashes make a
    // probe over a full slot cheap, and the table stays small beside the
    // document it indexes.
    bool reserve_one() noexcept {
        const uint64_t capacity = slots_ == nullptr ? 0 : mask_ + 1;
        if ((used_ + 1) * 8 <= capacity * 7) return true;
        const uint64_t grown = capacity == 0 ? 64 : capacity * 2;
        if (grown > SIZE_MAX / sizeof(Slot)) return false;
        auto *fresh = static_cast<Slot *>(std::calloc(grown, sizeof(Slot)));
        if (fresh == nullptr) return false;
        for (uint64_t i = 0; i < capacity; ++i) {
            if (slots_[i].pos_plus_one != 0) {
                place(fresh, grown - 1, slots_[i].hash, slots_[i].pos_plus_one);
            }
        }
        std::free(slots_);
        slots_ = fresh;
        mask_ = grown - 1;
        return true;
    }

    Slot *slots_ = nullptr;
    uint64_t mask_ = 0;
    uint64_t used_ = 0;
    bool failed_ = false;
};

// 64-bit FNV-1a over `bytes`, continuing from `state`.
constexpr uint64_t sp_hash_bytes(std::string_view bytes,
                                 uint64_t state = 0xcbf29ce484222325ull) noexcept {
    for (char c : bytes) {
        state ^= static_cast<unsigned char>(c);
        state *= 0x100000001b3ull;
    }
    return state;
}

// Folds a 64-bit state into a well-mixed 32-bit table hash.
constexpr uint32_t sp_hash_finish(uint64_t state) noexcept {
    state ^= state >> 33;
    state *= 0xff51afd7ed558ccdull;
    state ^= state >> 33;
    return static_cast<uint32_t>(state);
}

#endif
