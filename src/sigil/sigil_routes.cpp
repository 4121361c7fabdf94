// The web-route block of the contract validator: the topology hash, the
// declared route count and the contract of every route record.
#include <cstring>
#include <string_view>

#include "sigil_index.h"
#include "sigil_internal.h"

namespace {

using std::string_view;

constexpr string_view kMethods[] = {"GET",  "POST",    "PUT", "PATCH",  "DELETE",
                                    "HEAD", "OPTIONS", "ANY", "CUSTOM", "UNKNOWN"};
constexpr string_view kOrigins[] = {"native", "manifest", "merged"};

template <size_t N>
bool one_of(const char *text, const string_view (&accepted)[N]) noexcept {
    for (string_view a : accepted) {
        if (a == text) return true;
    }
    return false;
}

// Checks 1 to 9 for one route: required fields and the form of the values.
void check_route_fields(const qel_sigil_web_route &r, uint32_t severity,
                        qel_sigil_validation_table *table) noexcept {
    auto add = [&](uint32_t kind, const char *message) {
        sv_add(table, severity, kind, 0, 1, message);
    };
    if (sv_is_empty(r.route_id)) {
        add(QEL_SIGIL_DIAG_MISSING_REQUIRED,
            "web route missing route_id (action: set route_id on every [web_route.N])");
    }
    if (sv_is_empty(r.method)) {
        add(QEL_SIGIL_DIAG_MISSING_REQUIRED,
            "web route missing method (action: set HTTP method on every [web_route.N])");
    } else if (!one_of(r.method, kMethods)) {
        add(QEL_SIGIL_DIAG_TYPE,
            "web route has invalid method "
            "(action: use GET|POST|PUT|PATCH|DELETE|HEAD|OPTIONS|ANY|CUSTOM|UNKNOWN)");
    }
    if (sv_is_empty(r.path)) {
        add(QEL_SIGIL_DIAG_MISSING_REQUIRED,
            "web route missing path (action: set absolute path on every [web_route.N])");
    } else if (r.path[0] != '/') {
        add(QEL_SIGIL_DIAG_TYPE,
            "web route path must start with '/' (action: normalize route path)");
    }
    if (sv_is_empty(r.handler)) {
        add(QEL_SIGIL_DIAG_MISSING_REQUIRED,
            "web route missing handler (action: set handler on every [web_route.N])");
    }
    if (sv_is_empty(r.module)) {
        add(QEL_SIGIL_DIAG_MISSING_REQUIRED,
            "web route missing module (action: set module on every [web_route.N])");
    }
    if (!sv_is_hex16(r.route_hash)) {
        add(QEL_SIGIL_DIAG_MISSING_REQUIRED,
            "web route missing valid route_hash (action: regenerate route sigil metadata)");
    }
    if (!sv_is_empty(r.source_origin) && !one_of(r.source_origin, kOrigins)) {
        add(QEL_SIGIL_DIAG_TYPE,
            "web route source_origin invalid (action: use native|manifest|merged)");
    }
}

// Route identifiers that may occur more than once, without allocating: a
// bit per hash bucket marks buckets seen once, a second bit buckets seen
// again. Only a route whose bucket was seen again can have a later twin, so
// the pairwise comparison runs for those alone; a route with a true twin
// always passes, so the findings are exactly those of comparing every pair.
class RepeatFilter {
public:
    RepeatFilter(const qel_sigil_web_route *routes, uint64_t count) noexcept {
        for (uint64_t i = 0; i < count; ++i) {
            if (sv_is_empty(routes[i].route_id)) continue;
            const uint32_t b = bucket(routes[i].route_id);
            if (test(seen_, b)) set(again_, b);
            set(seen_, b);
        }
    }

    bool may_repeat(const char *route_id) const noexcept { return test(again_, bucket(route_id)); }

private:
    static constexpr uint32_t kBits = 1u << 16;
    static uint32_t bucket(const char *id) noexcept {
        return sp_hash_finish(sp_hash_bytes(id)) % kBits;
    }
    static bool test(const uint64_t *bits, uint32_t b) noexcept {
        return (bits[b / 64] >> (b % 64)) & 1u;
    }
    static void set(uint64_t *bits, uint32_t b) noexcept {
        bits[b / 64] |= uint64_t{1} << (b % 64);
    }

    uint64_t seen_[kBits / 64] = {};
    uint64_t again_[kBits / 64] = {};
};

}  // namespace

void sv_validate_web_routes(const qel_sigil_document *doc, uint32_t mode,
                            qel_sigil_validation_table *table) noexcept {
    const uint32_t severity = sv_contract_severity(mode);
    if (!sv_is_empty(doc->web_topology_hash) && !sv_is_hex16(doc->web_topology_hash)) {
        sv_add(table, severity, QEL_SIGIL_DIAG_TYPE, 0, 0,
               "invalid web_topology_hash "
               "(action: regenerate sigilo with deterministic 16-hex web hash)");
    }
    const qel_sigil_web_route *routes = doc->routes.items;
    const uint64_t count = routes != nullptr ? doc->routes.count : 0;
    if (doc->route_count != 0 && doc->route_count != count) {
        sv_add(table, severity, QEL_SIGIL_DIAG_TYPE, 0, 0,
               "route_count in [web_routes] does not match number of [web_route.N] sections "
               "(action: regenerate artifact)");
    }
    const RepeatFilter repeats(routes, count);
    // Once the table is full every later result would be dropped, so the
    // remaining routes need no look.
    for (uint64_t i = 0; i < count && !sv_full(table); ++i) {
        const qel_sigil_web_route &r = routes[i];
        check_route_fields(r, severity, table);
        if (sv_is_empty(r.route_id) || !repeats.may_repeat(r.route_id)) continue;
        for (uint64_t j = i + 1; j < count; ++j) {
            if (routes[j].route_id != nullptr && std::strcmp(r.route_id, routes[j].route_id) == 0) {
                sv_add(table, severity, QEL_SIGIL_DIAG_DUPLICATE_KEY, 0, 1,
                       "duplicate web route route_id (action: keep route_id unique)");
            }
        }
    }
}
