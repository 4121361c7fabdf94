// Helpers for the sigil tests: parsing a text through a temporary file, and
// comparable copies of diagnostics, results and entries.
#ifndef NOLVA_TEST_SIGIL_UTIL_H
#define NOLVA_TEST_SIGIL_UTIL_H

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "qel_sigil.h"
#include "support/test_util.h"

namespace sigiltest {

// Shorthand severities for expected Diag values; operator<< prints any severity other than E as
// "W".
constexpr uint32_t W = QEL_SIGIL_SEVERITY_WARNING;
constexpr uint32_t E = QEL_SIGIL_SEVERITY_ERROR;

// A parsed document, disposed with the object.
struct Doc {
    // The document starts zeroed, and the destructor passes it to qel_sigil_document_dispose
    // whether or not parse_text ever filled it.
    qel_sigil_document doc{};
    // Holds the boolean returned by qel_sigil_parse_file; it stays false until parse_text runs.
    bool ok = false;
    Doc() = default;
    // Copying is deleted because two copies would each dispose the same document in their
    // destructors.
    Doc(const Doc &) = delete;
    Doc &operator=(const Doc &) = delete;
    ~Doc() { qel_sigil_document_dispose(&doc); }
    // Gives read-only access to the parsed fields, as in d->diagnostics.count.
    const qel_sigil_document *operator->() const { return &doc; }
};

// The library parses by path, so the text is first written to a temporary file named doc.sigil.
// The parse must finish inside this call because the file lives only until it returns. The mode is
// passed through unchanged; the tests treat 0 as lenient.
inline void parse_text(Doc &out, std::string_view text, uint32_t mode = 0) {
    testutil::TempFile file(text, "doc.sigil");
    out.ok = qel_sigil_parse_file(file.path().c_str(), mode, &out.doc);
}

// One diagnostic or validation result, comparable and printable.
struct Diag {
    uint32_t severity;
    uint32_t kind;
    uint32_t line;
    uint32_t column;
    std::string message;
    // Defaulted equality compares all five fields, so EXPECT_EQ on vectors of Diag checks order,
    // kind, position and the exact message text.
    bool operator==(const Diag &) const = default;
};

// Prints a finding as {E kind line:column "message"} so gtest failures are readable; the kind's
// name comes from qel_sigil_diag_kind_str.
inline std::ostream &operator<<(std::ostream &os, const Diag &d) {
    return os << "{" << (d.severity == E ? "E" : "W") << " " << qel_sigil_diag_kind_str(d.kind)
              << " " << d.line << ":" << d.column << " \"" << d.message << "\"}";
}

// Copies the diagnostics in document order; a null message becomes "<null>" so no std::string is
// ever built from a null pointer.
inline std::vector<Diag> diags_of(const qel_sigil_document &doc) {
    std::vector<Diag> out;
    for (uint64_t i = 0; i < doc.diagnostics.count; ++i) {
        const qel_sigil_diag &d = doc.diagnostics.items[i];
        out.push_back({d.severity, d.kind, d.line, d.column, d.message ? d.message : "<null>"});
    }
    return out;
}

// Copies the first table.count results. The message is a character array inside each result, so
// unlike diags_of no null check is made.
inline std::vector<Diag> results_of(const qel_sigil_validation_table &table) {
    std::vector<Diag> out;
    for (uint64_t i = 0; i < table.count; ++i) {
        const qel_sigil_validation_result &r = table.results[i];
        out.push_back({r.severity, r.kind, r.line, r.column, r.message});
    }
    return out;
}

// An entry as "[section] key=value @line".
inline std::string entry_text(const qel_sigil_entry &e) {
    return "[" + std::string(e.section ? e.section : "<null>") + "] " +
           std::string(e.key ? e.key : "<null>") + "=" + std::string(e.value ? e.value : "<null>") +
           " @" + std::to_string(e.line);
}

// The from argument skips leading entries, for example kValidHeadEntries to drop those produced by
// kValidHead.
inline std::vector<std::string> entries_of(const qel_sigil_document &doc, uint64_t from = 0) {
    std::vector<std::string> out;
    for (uint64_t i = from; i < doc.entries.count; ++i)
        out.push_back(entry_text(doc.entries.items[i]));
    return out;
}

// The first lines of a document that passes the contract.
constexpr std::string_view kValidHead =
    "format = qel.sigil.v1\n"
    "ravuzo_scope = local\n"
    "semantic_hash = 0123456789abcdef\n";
// The number of entries that kValidHead's three lines produce, for use as the from argument of
// entries_of.
constexpr uint64_t kValidHeadEntries = 3;

// The validator's messages.
inline const std::string kFormatMissing =
    "missing required field: format (action: set 'format = qel.sigil.v1')";
// Expected as a warning in modes 0, 2 and 3 for a higher version; modes 1 and 4 report
// kFormatUnsupported instead.
inline const std::string kFormatHigher =
    "unsupported higher sigil format; applying v1 compatibility fallback (action: migrate "
    "consumer or use strict-contract to block)";
inline const std::string kFormatUnsupported =
    "unsupported sigil format (expected qel.sigil.v1) (action: regenerate artifact with "
    "canonical producer)";
inline const std::string kScopeMissing =
    "missing required field: ravuzo_scope (action: set 'ravuzo_scope = local|system')";
inline const std::string kLocalHash =
    "local scope requires valid 16-hex semantic_hash (action: regenerate local .sigil)";
inline const std::string kSystemHash =
    "system scope requires valid 16-hex system_hash (action: regenerate system .sigil)";
inline const std::string kScopeInvalid =
    "invalid ravuzo_scope (expected local|system) (action: normalize ravuzo_scope)";
// The name is either a bare key or "[section].key", exactly as the validator reports it;
// numeric("module_count") ends in "module_count (action: use non-negative integer literal)".
inline std::string numeric(const std::string &name) {
    return "invalid numeric value for " + name + " (action: use non-negative integer literal)";
}
inline const std::string kScopeMismatch =
    "inconsistent scope between [analysis_summary].scope and ravuzo_scope (action: keep both "
    "aligned)";
inline const std::string kModuleCountMismatch =
    "inconsistent module_count between top-level and [module_structural_summary] (action: "
    "regenerate artifact to normalize metadata)";
inline const std::string kResolutionMismatch =
    "inconsistent module_resolution_status between top-level and [module_structural_summary] "
    "(action: regenerate artifact to keep consistency)";
inline const std::string kTopologyHash =
    "invalid web_topology_hash (action: regenerate sigilo with deterministic 16-hex web hash)";
inline const std::string kRouteCount =
    "route_count in [web_routes] does not match number of [web_route.N] sections (action: "
    "regenerate artifact)";
inline const std::string kNoRouteId =
    "web route missing route_id (action: set route_id on every [web_route.N])";
inline const std::string kNoMethod =
    "web route missing method (action: set HTTP method on every [web_route.N])";
inline const std::string kBadMethod =
    "web route has invalid method (action: use "
    "GET|POST|PUT|PATCH|DELETE|HEAD|OPTIONS|ANY|CUSTOM|UNKNOWN)";
inline const std::string kNoPath =
    "web route missing path (action: set absolute path on every [web_route.N])";
inline const std::string kBadPath =
    "web route path must start with '/' (action: normalize route path)";
inline const std::string kNoHandler =
    "web route missing handler (action: set handler on every [web_route.N])";
inline const std::string kNoModule =
    "web route missing module (action: set module on every [web_route.N])";
inline const std::string kBadRouteHash =
    "web route missing valid route_hash (action: regenerate route sigil metadata)";
inline const std::string kBadOrigin =
    "web route source_origin invalid (action: use native|manifest|merged)";
inline const std::string kDuplicateRouteId =
    "duplicate web route route_id (action: keep route_id unique)";

}  // namespace sigiltest

#endif
