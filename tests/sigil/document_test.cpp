// The sigil document as a whole: kind names, the error test, disposal and
// the growth of its three arrays.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "sigil_test_util.h"

namespace {

using namespace sigiltest;

// Kind codes 0 to 8 map to these names in this order; any other code, including 9 and UINT32_MAX,
// gives unknown.
TEST(SigilDocument, KindNames) {
    const char *names[] = {"ok",
                           "syntax",
                           "type",
                           "missing_required",
                           "duplicate_key",
                           "unknown_field",
                           "deprecated_field",
                           "schema_mismatch",
                           "io"};
    for (uint32_t k = 0; k < 9; ++k) EXPECT_STREQ(qel_sigil_diag_kind_str(k), names[k]) << k;
    EXPECT_STREQ(qel_sigil_diag_kind_str(9), "unknown");
    EXPECT_STREQ(qel_sigil_diag_kind_str(UINT32_MAX), "unknown");
}

TEST(SigilDocument, HasErrors) {
    // A null document counts as having errors.
    EXPECT_TRUE(qel_sigil_document_has_errors(nullptr));
    qel_sigil_document doc{};
    EXPECT_FALSE(qel_sigil_document_has_errors(&doc));
    qel_sigil_diag diags[3] = {{W, 6, 1, 1, nullptr}, {W, 5, 2, 1, nullptr}, {E, 1, 3, 1, nullptr}};
    // Only the first count items are examined, so the error in the third slot is ignored until
    // count reaches 3.
    doc.diagnostics = {diags, 2, 3};
    EXPECT_FALSE(qel_sigil_document_has_errors(&doc));  // warnings only
    doc.diagnostics.count = 3;
    EXPECT_TRUE(qel_sigil_document_has_errors(&doc));
}

// Disposing null does nothing. Disposing a parsed document leaves every byte zero, and disposing
// that zeroed document again keeps it zero.
TEST(SigilDocument, DisposeZeroesAndIsRepeatable) {
    qel_sigil_document_dispose(nullptr);
    Doc d;
    parse_text(d, std::string(kValidHead) +
                      "a = 1\n[web_route.1]\nroute_id = r\n"
                      "[manifest_provenance]\nmanifest_project = p\n");
    ASSERT_GT(d->entries.count, 0u);
    ASSERT_GT(d->routes.count, 0u);
    ASSERT_GT(d->diagnostics.count, 0u);
    qel_sigil_document_dispose(&d.doc);
    const qel_sigil_document zero{};
    EXPECT_EQ(std::memcmp(&d.doc, &zero, sizeof zero), 0);
    qel_sigil_document_dispose(&d.doc);
    EXPECT_EQ(std::memcmp(&d.doc, &zero, sizeof zero), 0);
}

// Repeats one line n times, each copy ending in a line feed.
std::string lines(const std::string &line, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += line + "\n";
    return out;
}

// Each array starts at capacity 8 and doubles when full: 8 items fit in 8, the ninth moves to 16
// and the seventeenth to 32.
TEST(SigilDocument, ArraysGrowByDoublingFromTheirFirstCapacity) {
    struct Case {
        int diags;
        uint64_t capacity;
    };
    for (Case c : {Case{8, 8}, Case{9, 16}, Case{16, 16}, Case{17, 32}}) {
        Doc d;
        // Each lone [ line is an invalid header and yields one diagnostic, so the diagnostic count
        // equals the line count.
        parse_text(d, lines("[", c.diags));
        EXPECT_EQ(d->diagnostics.count, static_cast<uint64_t>(c.diags));
        EXPECT_EQ(d->diagnostics.capacity, c.capacity);
    }

    std::string keys;
    // Reopening [s] before each distinct key gives 17 entries without duplicates, which needs
    // capacity 32.
    for (int i = 0; i < 17; ++i) keys += "[s]\nk" + std::to_string(i) + " = v\n";
    Doc e;
    parse_text(e, keys);
    EXPECT_EQ(e->entries.count, 17u);
    EXPECT_EQ(e->entries.capacity, 32u);

    std::string routes;
    for (int i = 1; i <= 5; ++i) routes += "[web_route." + std::to_string(i) + "]\nroute_id = r\n";
    Doc r;
    parse_text(r, routes);
    ASSERT_EQ(r->routes.count, 5u);
    ASSERT_EQ(r->routes.capacity, 8u);
    // The three unused slots past the fifth route are zeroed.
    for (uint64_t i = 5; i < 8; ++i) {
        const qel_sigil_web_route &slot = r->routes.items[i];
        EXPECT_EQ(slot.route_id, nullptr);
        EXPECT_EQ(slot.source_origin, nullptr);
        EXPECT_EQ(slot.index, 0u);
    }
}

}  // namespace
