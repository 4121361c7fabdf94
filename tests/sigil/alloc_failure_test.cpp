// Running out of memory: the parser and the validator drop elements or leave
// strings null, never crash, never report a lost error as success, and
// always leave a document that disposes cleanly.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sigil_test_util.h"
#include "support/failalloc.h"

namespace {

using namespace sigiltest;

// Parse diagnostics (errors and warnings), entries in several sections,
// captured values and two routes: every kind of allocation the parser makes.
const std::string kRichText =
    std::string(kValidHead) +
    "visual_engine = v\nextra = 1\nbroken line\n"
    "[web_routes]\nroute_count = 2\nweb_topology_hash = 0123456789abcdef\n"
    "[manifest_provenance]\nmanifest_project = p\n"
    "[web_route.1]\nroute_id = a\nmethod = GET\n"
    "[web_route.2]\nroute_id = b\n"
    "[s]\nk1 = 1\nk2 = 2\nk3 = 3\nk4 = 4\nk5 = 5\nk6 = 6\nk7 = 7\n"
    "k8 = 8\nk9 = 9\nk10 = 10\nk11 = 11\nk12 = 12\nk13 = 13\nk14 = 14\n"
    "[web_route.1]\nroute_id = again\n";

struct Observed {
    bool null_message = false;
    bool dropped_diag = false;
    bool fewer_entries = false;
    bool null_field = false;
    bool null_route_field = false;
    bool null_source_path = false;
};

TEST(SigilAllocFailure, ParseSurvivesEveryFailedAllocation) {
    testutil::TempFile file(kRichText, "doc.sigil");
    Doc reference;
    reference.ok = qel_sigil_parse_file(file.path().c_str(), 0, &reference.doc);
    ASSERT_FALSE(reference.ok);  // "broken line"
    const std::vector<std::string> all_entries = entries_of(reference.doc);
    const std::vector<Diag> all_diags = diags_of(reference.doc);
    ASSERT_EQ(all_diags.back().kind, static_cast<uint32_t>(QEL_SIGIL_DIAG_DUPLICATE_KEY));

    Observed seen;
    const unsigned long runs = failalloc::for_each_failure([&](unsigned long) {
        qel_sigil_document doc;
        const bool ok = qel_sigil_parse_file(file.path().c_str(), 0, &doc);
        const bool hit = failalloc::disarm();
        EXPECT_FALSE(ok);
        EXPECT_LE(doc.diagnostics.count, doc.diagnostics.capacity);
        EXPECT_LE(doc.entries.count, doc.entries.capacity);
        EXPECT_LE(doc.routes.count, doc.routes.capacity);
        // The loop stops at the line whose entry cannot be stored, so the
        // entries are always a prefix of the full list.
        const std::vector<std::string> got = entries_of(doc);
        EXPECT_LE(got.size(), all_entries.size());
        for (size_t i = 0; i < got.size() && i < all_entries.size(); ++i)
            EXPECT_EQ(got[i], all_entries[i]);
        seen.fewer_entries |= got.size() < all_entries.size();
        seen.dropped_diag |=
            doc.diagnostics.count < all_diags.size() && got.size() == all_entries.size();
        // A complete run finds the same problems, also when the key index
        // could not be built and repeated keys are found by a scan.
        if (got.size() == all_entries.size() && doc.diagnostics.count == all_diags.size()) {
            std::vector<Diag> found = diags_of(doc);
            for (size_t i = 0; i < found.size(); ++i) {
                if (found[i].message == "<null>") found[i].message = all_diags[i].message;
            }
            EXPECT_EQ(found, all_diags);
        }
        for (uint64_t i = 0; i < doc.diagnostics.count; ++i) {
            seen.null_message |= doc.diagnostics.items[i].message == nullptr;
        }
        seen.null_source_path |= doc.source_path == nullptr;
        seen.null_field |= got.size() == all_entries.size() &&
                           (doc.visual_engine == nullptr || doc.manifest_project == nullptr ||
                            doc.web_topology_hash == nullptr);
        for (uint64_t i = 0; i < doc.routes.count; ++i) {
            seen.null_route_field |= doc.routes.items[i].route_id == nullptr;
        }
        qel_sigil_document_dispose(&doc);
        const qel_sigil_document zero{};
        EXPECT_EQ(std::memcmp(&doc, &zero, sizeof zero), 0);
        return hit;
    });
    EXPECT_GT(runs, 10u);
    EXPECT_TRUE(seen.null_message);
    EXPECT_TRUE(seen.dropped_diag);
    EXPECT_TRUE(seen.fewer_entries);
    EXPECT_TRUE(seen.null_field);
    EXPECT_TRUE(seen.null_route_field);
    EXPECT_TRUE(seen.null_source_path);
}

// A clean file whose only trouble is memory: a failed entry store or a
// failed capture must not pass for a clean parse with a complete document.
TEST(SigilAllocFailure, CleanFileNeverPassesWithLostEntries) {
    std::string text = std::string(kValidHead) + "[s]\n";
    for (int i = 0; i < 20; ++i) text += "k" + std::to_string(i) + " = v\n";
    testutil::TempFile file(text, "doc.sigil");
    failalloc::for_each_failure([&](unsigned long) {
        qel_sigil_document doc;
        const bool ok = qel_sigil_parse_file(file.path().c_str(), 1, &doc);
        const bool hit = failalloc::disarm();
        if (ok) {
            EXPECT_EQ(doc.entries.count, kValidHeadEntries + 20);
        }
        if (doc.entries.count < kValidHeadEntries + 20) {
            EXPECT_FALSE(ok);
        }
        qel_sigil_document_dispose(&doc);
        return hit;
    });
}

// Validate appends into a document whose diagnostics array is empty: when
// the array cannot grow, the error is lost, but the answer stays false.
TEST(SigilAllocFailure, LostErrorStillFailsValidation) {
    qel_sigil_document doc{};  // no format: one error result
    failalloc::fail_from(1);
    const bool ok = qel_sigil_validate(&doc, 0);
    failalloc::disarm();
    EXPECT_FALSE(ok);
    EXPECT_EQ(doc.diagnostics.count, 0u);
    EXPECT_FALSE(qel_sigil_document_has_errors(&doc));
    qel_sigil_document_dispose(&doc);
}

TEST(SigilAllocFailure, FailedMessageCopyKeepsTheDiagnostic) {
    qel_sigil_document doc{};
    failalloc::fail_nth(2);  // the array grows, the message copy fails
    const bool ok = qel_sigil_validate(&doc, 0);
    failalloc::disarm();
    EXPECT_FALSE(ok);
    ASSERT_EQ(doc.diagnostics.count, 1u);
    EXPECT_EQ(doc.diagnostics.items[0].message, nullptr);
    EXPECT_EQ(doc.diagnostics.items[0].kind,
              static_cast<uint32_t>(QEL_SIGIL_DIAG_MISSING_REQUIRED));
    EXPECT_TRUE(qel_sigil_document_has_errors(&doc));
    qel_sigil_document_dispose(&doc);
}

// Lost warnings do not turn a lenient validation into a failure.
TEST(SigilAllocFailure, LostWarningsKeepLenientValidationPassing) {
    char format[] = "qel.sigil.v1";
    char scope[] = "local";
    qel_sigil_document doc{};
    doc.format = format;
    doc.ravuzo_scope = scope;  // no semantic_hash: one contract finding
    failalloc::fail_from(1);
    const bool lenient = qel_sigil_validate(&doc, 0);
    const bool strict = qel_sigil_validate(&doc, 1);
    failalloc::disarm();
    EXPECT_TRUE(lenient);
    EXPECT_FALSE(strict);
    EXPECT_EQ(doc.diagnostics.count, 0u);
    doc.format = nullptr;
    doc.ravuzo_scope = nullptr;
    qel_sigil_document_dispose(&doc);
}

}  // namespace
