// A keyed string hash for the lookup tables of the render context.
//
// Table and schema names come from the databases being drawn, so they are
// treated as hostile: a plain unkeyed hash would let a crafted catalogue put
// every name into one probe chain. SipHash-1-3 with a per-table key keeps
// collisions down to chance.
#ifndef NOLVA_RENDER_KEY_HASH_H
#define NOLVA_RENDER_KEY_HASH_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace nr_hash {

inline uint64_t rotl(uint64_t x, int b) noexcept { return (x << b) | (x >> (64 - b)); }

struct SipState {
    uint64_t v0, v1, v2, v3;
    void round() noexcept {
        v0 += v1;
        v1 = rotl(v1, 13);
        v1 ^= v0;
        v0 = rotl(v0, 32);
        v2 += v3;
        v3 = rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotl(v1, 17);
        v1 ^= v2;
        v2 = rotl(v2, 32);
    }
};

inline uint64_t load_le64(const unsigned char *p) noexcept {
    uint64_t v;
    std::memcpy(&v, p, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

// SipHash-1-3 of `len` bytes at `data` under the key (k0, k1).
inline uint64_t siphash13(const void *data, size_t len, uint64_t k0, uint64_t k1) noexcept {
    const auto *p = static_cast<const unsigned char *>(data);
    SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL,
               k0 ^ 0x6c7967656e657261ULL, k1 ^ 0x7465646279746573ULL};
    const size_t whole = len & ~static_cast<size_t>(7);
    for (size_t i = 0; i < whole; i += 8) {
        const uint64_t m = load_le64(p + i);
        s.v3 ^= m;
        s.round();
        s.v0 ^= m;
    }
    uint64_t last = static_cast<uint64_t>(len) << 56;
    for (size_t i = 0; i < (len & 7); ++i) last |= static_cast<uint64_t>(p[whole + i]) << (8 * i);
    s.v3 ^= last;
    s.round();
    s.v0 ^= last;
    s.v2 ^= 0xff;
    s.round();
    s.round();
    s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

// Spreads the bits of `x` (the finaliser of splitmix64); used to turn
// addresses into key material.
inline uint64_t mix64(uint64_t x) noexcept {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

}  // namespace nr_hash

#endif
