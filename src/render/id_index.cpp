// Hash tables of node ids and schema names, hung from a block stored behind
// the node array's slots. See id_index.h for the contract.
#include "id_index.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "key_hash.h"

namespace {

constexpr uint64_t kMagic = 0x786564695f766c6eULL;
constexpr uint32_t kFirstTableSlots = 64;
// Below this many elements a scan costs less than hashing, and a small graph
// needs no table at all.
constexpr uint32_t kIndexFrom = 16;

// One table entry; `index_plus1` 0 marks an empty slot.
struct Slot {
    uint32_t hash;
    uint32_t index_plus1;
};

// Open addressing with linear probing over a power-of-two number of slots,
// at most half full. Each distinct name is held once, with the lowest index
// that carries it, so repeated names cost nothing more than one probe chain.
struct Table {
    Slot *slots;
    uint32_t mask;     // slot count - 1 (meaningless while `slots` is null)
    uint32_t used;     // distinct names held
    uint32_t covered;  // elements [0, covered) of the array are recorded
    bool dropped;      // an allocation failed: no rebuild before the node array grows
};

// The block behind the node slots. `owner`, `capacity` and `seal` tell it
// apart from whatever else could lie there: a block is trusted only when it
// was placed for exactly the array and capacity the context now holds.
struct Block {
    uint64_t magic;
    const void *owner;
    uint64_t capacity;
    uint64_t k0, k1;  // hash key, fixed for the life of the block
    Table ids;
    Table schemas;
    uint64_t seal;
};

static_assert(sizeof(nolva_render_node) % alignof(Block) == 0,
              "the block must be aligned behind any number of nodes");

uint64_t seal_of(const Block &b) noexcept {
    return nr_hash::mix64(b.magic ^ reinterpret_cast<uintptr_t>(b.owner) ^
                          nr_hash::mix64(b.capacity));
}

Block *block_at(void *nodes, uint32_t capacity) noexcept {
    return reinterpret_cast<Block *>(static_cast<char *>(nodes) +
                                     static_cast<size_t>(capacity) * sizeof(nolva_render_node));
}

// The context's block, or null when its node array carries none.
Block *block_of(const nolva_render_ctx *ctx) noexcept {
    if (ctx->nodes == nullptr || ctx->node_capacity == 0) return nullptr;
    Block *b = block_at(ctx->nodes, ctx->node_capacity);
    if (b->magic != kMagic || b->owner != ctx->nodes || b->capacity != ctx->node_capacity ||
        b->seal != seal_of(*b)) {
        return nullptr;
    }
    return b;
}

uint32_t hash_of(const Block &b, const char *name) noexcept {
    const uint64_t h = nr_hash::siphash13(name, std::strlen(name), b.k0, b.k1);
    return static_cast<uint32_t>(h ^ (h >> 32));
}

// Names by index in the two arrays.
struct NodeIds {
    const nolva_render_ctx *ctx;
    uint32_t count() const noexcept { return ctx->node_count; }
    const char *at(uint32_t i) const noexcept { return ctx->nodes[i].id; }
};
struct SchemaNames {
    const nolva_render_ctx *ctx;
    uint32_t count() const noexcept { return ctx->schema_count; }
    const char *at(uint32_t i) const noexcept { return ctx->schemas[i].name; }
};

template <class Names>
int32_t scan(const Names &names, const char *key) noexcept {
    const uint32_t n = names.count();
    for (uint32_t i = 0; i < n; ++i) {
        const char *candidate = names.at(i);
        if (candidate != nullptr && std::strcmp(candidate, key) == 0) return static_cast<int32_t>(i);
    }
    return -1;
}

bool usable(const Table &t, uint32_t count) noexcept {
    return t.slots != nullptr && t.covered == count;
}

// The slot holding `key`, or the empty slot that ends its probe chain. Slots
// naming an element outside the array never match.
template <class Names>
uint32_t probe(const Table &t, uint32_t h, const char *key, const Names &names,
               bool *found) noexcept {
    const uint32_t n = names.count();
    uint32_t pos = h & t.mask;
    for (;;) {
        const Slot &s = t.slots[pos];
        if (s.index_plus1 == 0) {
            *found = false;
            return pos;
        }
        if (s.hash == h && s.index_plus1 <= n) {
            const char *name = names.at(s.index_plus1 - 1);
            if (name != nullptr && std::strcmp(name, key) == 0) {
                *found = true;
                return pos;
            }
        }
        pos = (pos + 1) & t.mask;
    }
}

Slot *alloc_slots(uint32_t count) noexcept {
    return static_cast<Slot *>(std::calloc(count, sizeof(Slot)));
}

// Doubles the slot array when one more name would make it over half full.
bool make_room(Table &t) noexcept {
    const uint64_t size = static_cast<uint64_t>(t.mask) + 1;
    if ((static_cast<uint64_t>(t.used) + 1) * 2 <= size) return true;
    if (size >= (uint64_t{1} << 31)) return false;
    const auto grown_size = static_cast<uint32_t>(size * 2);
    Slot *grown = alloc_slots(grown_size);
    if (grown == nullptr) return false;
    const uint32_t mask = grown_size - 1;
    for (uint64_t i = 0; i < size; ++i) {
        const Slot &s = t.slots[i];
        if (s.index_plus1 == 0) continue;
        uint32_t pos = s.hash & mask;
        while (grown[pos].index_plus1 != 0) pos = (pos + 1) & mask;
        grown[pos] = s;
    }
    std::free(t.slots);
    t.slots = grown;
    t.mask = mask;
    return true;
}

// Records element `index` under its name (skipped when null), keeping the
// lower index when the name is already held. False when the table could not
// grow.
template <class Names>
bool insert(Table &t, const Block &b, const Names &names, uint32_t index) noexcept {
    const char *name = names.at(index);
    if (name == nullptr) return true;
    if (!make_room(t)) return false;
    const uint32_t h = hash_of(b, name);
    bool found = false;
    const uint32_t pos = probe(t, h, name, names, &found);
    Slot &s = t.slots[pos];
    if (found) {
        if (index + 1 < s.index_plus1) s.index_plus1 = index + 1;
        return true;
    }
    s.hash = h;
    s.index_plus1 = index + 1;
    ++t.used;
    return true;
}

void drop(Table &t) noexcept {
    std::free(t.slots);
    t.slots = nullptr;
    t.used = 0;
    t.covered = 0;
    t.dropped = true;
}

// Builds the table afresh over elements [0, count).
template <class Names>
bool rebuild(Table &t, const Block &b, const Names &names, uint32_t count) noexcept {
    std::free(t.slots);
    t.slots = nullptr;
    t.used = 0;
    t.covered = 0;
    uint64_t size = kFirstTableSlots;
    while (size < static_cast<uint64_t>(count) * 2 + 2) size *= 2;
    if (size > (uint64_t{1} << 31)) {
        drop(t);
        return false;
    }
    t.slots = alloc_slots(static_cast<uint32_t>(size));
    if (t.slots == nullptr) {
        drop(t);
        return false;
    }
    t.mask = static_cast<uint32_t>(size - 1);
    for (uint32_t i = 0; i < count; ++i) {
        if (!insert(t, b, names, i)) {
            drop(t);
            return false;
        }
    }
    t.covered = count;
    return true;
}

// Brings the table up to date with elements [0, count): records those added
// since the last call, or rebuilds it when it is missing or the array has
// shrunk under it. Arrays shorter than kIndexFrom are left to the scan.
template <class Names>
void catch_up(Table &t, const Block &b, const Names &names) noexcept {
    const uint32_t count = names.count();
    if (count < kIndexFrom || t.dropped) return;
    if (t.slots == nullptr || t.covered > count) {
        rebuild(t, b, names, count);
        return;
    }
    for (uint32_t i = t.covered; i < count; ++i) {
        if (!insert(t, b, names, i)) {
            drop(t);
            return;
        }
    }
    t.covered = count;
}

template <class Names>
int32_t find(const Table &t, const Block &b, const Names &names, const char *key) noexcept {
    bool found = false;
    const uint32_t pos = probe(t, hash_of(b, key), key, names, &found);
    return found ? static_cast<int32_t>(t.slots[pos].index_plus1 - 1) : -1;
}

}  // namespace

bool nr_grow_nodes(nolva_render_ctx *ctx, uint32_t first) noexcept {
    if (ctx->node_count < ctx->node_capacity) return true;
    const uint32_t capacity = ctx->node_capacity;
    uint64_t wanted;
    if (capacity == 0) {
        wanted = first;
    } else {
        if (capacity > UINT32_MAX / 2) return false;
        wanted = uint64_t{capacity} * 2;
    }
    if (wanted > (SIZE_MAX - sizeof(Block)) / sizeof(nolva_render_node)) return false;

    Block kept{};
    const Block *old = block_of(ctx);
    if (old != nullptr) kept = *old;
    void *grown = std::realloc(static_cast<void *>(ctx->nodes),
                               static_cast<size_t>(wanted) * sizeof(nolva_render_node) +
                                   sizeof(Block));
    if (grown == nullptr) return false;

    if (old == nullptr) {
        // A new block: an empty index under a key taken from addresses,
        // which differ from run to run, so names cannot be chosen to collide.
        kept.k0 = nr_hash::mix64(reinterpret_cast<uintptr_t>(grown) ^ 0x6b30ULL);
        kept.k1 = nr_hash::mix64(reinterpret_cast<uintptr_t>(ctx) ^ kept.k0);
    }
    // A table dropped for want of memory is rebuilt on the next add.
    kept.ids.dropped = false;
    kept.schemas.dropped = false;
    kept.magic = kMagic;
    kept.owner = grown;
    kept.capacity = wanted;
    kept.seal = seal_of(kept);

    ctx->nodes = static_cast<nolva_render_node *>(grown);
    ctx->node_capacity = static_cast<uint32_t>(wanted);
    new (block_at(grown, ctx->node_capacity)) Block(kept);
    return true;
}

void nr_index_catch_up(nolva_render_ctx *ctx) noexcept {
    Block *b = block_of(ctx);
    if (b == nullptr) return;
    catch_up(b->ids, *b, NodeIds{ctx});
    catch_up(b->schemas, *b, SchemaNames{ctx});
}

int32_t nr_find_node(const nolva_render_ctx *ctx, const char *id) noexcept {
    const Block *b = block_of(ctx);
    if (b != nullptr && usable(b->ids, ctx->node_count)) return find(b->ids, *b, NodeIds{ctx}, id);
    return scan(NodeIds{ctx}, id);
}

void nr_find_endpoints(const nolva_render_ctx *ctx, const char *from_id, const char *to_id,
                       int32_t *from, int32_t *to) noexcept {
    const Block *b = block_of(ctx);
    if (b != nullptr && usable(b->ids, ctx->node_count)) {
        *from = find(b->ids, *b, NodeIds{ctx}, from_id);
        *to = find(b->ids, *b, NodeIds{ctx}, to_id);
        return;
    }
    // One pass over the nodes serves both ends.
    *from = -1;
    *to = -1;
    for (uint32_t i = 0; i < ctx->node_count && (*from < 0 || *to < 0); ++i) {
        const char *candidate = ctx->nodes[i].id;
        if (candidate == nullptr) continue;
        if (*from < 0 && std::strcmp(candidate, from_id) == 0) *from = static_cast<int32_t>(i);
        if (*to < 0 && std::strcmp(candidate, to_id) == 0) *to = static_cast<int32_t>(i);
    }
}

int32_t nr_find_schema(const nolva_render_ctx *ctx, const char *name) noexcept {
    const Block *b = block_of(ctx);
    const SchemaNames names{ctx};
    if (b != nullptr && usable(b->schemas, ctx->schema_count)) return find(b->schemas, *b, names, name);
    return scan(names, name);
}

void nr_index_release(nolva_render_ctx *ctx) noexcept {
    Block *b = block_of(ctx);
    if (b == nullptr) return;
    std::free(b->ids.slots);
    std::free(b->schemas.slots);
    b->ids.slots = nullptr;
    b->schemas.slots = nullptr;
    b->magic = 0;
}
