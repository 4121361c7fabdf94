// The contract validator: format identifier, scope and hashes, numeric
// literals and consistency between sections, then the web-route block.
// Results go into the caller's fixed table; nothing is allocated.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "../common/str.h"
#include "sigil_internal.h"

namespace {

using std::string_view;

constexpr string_view kSupportedFormat = "qel.sigil.v1";
// In non-strict mode, a format made of this prefix and a plain decimal version of 2 or more is
// accepted with a warning, for example "qel.sigil.v3"; any other mismatch is an error.
constexpr string_view kFormatPrefix = "qel.sigil.v";

// The section and key pairs the rules read. The first fourteen are checked
// for plain decimal literals, in this order.
struct KeyPair {
    string_view section;
    string_view key;
};

// The position of each pair is significant: the index constants below, and the numeric-literal cut
// at kNumericPairs, address this array by position, so reordering or inserting pairs means
// updating them too.
constexpr KeyPair kPairs[] = {
    {"", "module_count"},
    {"", "import_edge_count"},
    {"", "import_edges"},
    {"", "cross_module_call_count"},
    {"", "cross_module_calls"},
    {"", "cross_module_type_ref_count"},
    {"", "cross_module_type_refs"},
    {"", "public_symbol_count"},
    {"", "exported_symbol_count"},
    {"", "internal_symbol_count"},
    {"module_structural_summary", "module_count"},
    {"web_routes", "route_count"},
    {"web_routes", "group_count"},
    {"web_routes", "middleware_count"},
    {"analysis_summary", "scope"},
    {"", "module_resolution_status"},
    {"module_structural_summary", "module_resolution_status"},
};
constexpr size_t kPairCount = sizeof kPairs / sizeof kPairs[0];
// Pairs 0 to 13 hold counts; pairs 14 to 16 hold text values, which are compared but not checked
// as numbers.
constexpr size_t kNumericPairs = 14;
// Indices into kPairs: 0 is the top-level module_count, 10 its [module_structural_summary] twin,
// 14 [analysis_summary].scope, and 15 and 16 the two module_resolution_status entries.
constexpr size_t kTopModuleCount = 0;
constexpr size_t kSummaryModuleCount = 10;
constexpr size_t kAnalysisScope = 14;
constexpr size_t kTopResolution = 15;
constexpr size_t kSummaryResolution = 16;

// The sections any pair names; entries of other sections are skipped
// without looking at their keys.
constexpr string_view kPairSections[] = {"", "module_structural_summary", "web_routes",
                                         "analysis_summary"};

// The entry for each pair: the last one in array order whose section and key
// are those of the pair (a null section or key reads as ""). Entries with a
// null value, which only a hand-built document holds, count as absent. One
// pass over the entries serves every rule.
class EntryLookup {
public:
    explicit EntryLookup(const qel_sigil_document *doc) noexcept {
        const qel_sigil_entry *items = doc->entries.items;
        if (items == nullptr) return;
        for (uint64_t i = 0; i < doc->entries.count; ++i) {
            const qel_sigil_entry &e = items[i];
            // Skipped before any key comparison, so a null value never reaches strcmp or the
            // decimal checks later on.
            if (e.value == nullptr) continue;
            const string_view section = e.section != nullptr ? e.section : "";
            if (!is_pair_section(section)) continue;
            const string_view key = e.key != nullptr ? e.key : "";
            for (size_t p = 0; p < kPairCount; ++p) {
                // No break here: a later matching entry overwrites an earlier one, which is what
                // makes the last entry in array order win.
                if (kPairs[p].key == key && kPairs[p].section == section) found_[p] = &e;
            }
        }
    }

    // Null when the pair is absent; `pair` must be below kPairCount.
    const qel_sigil_entry *operator[](size_t pair) const noexcept { return found_[pair]; }

private:
    static bool is_pair_section(string_view section) noexcept {
        for (string_view s : kPairSections) {
            if (s == section) return true;
        }
        return false;
    }

    const qel_sigil_entry *found_[kPairCount] = {};
};

void check_format(const qel_sigil_document *doc, uint32_t mode,
                  qel_sigil_validation_table *table) noexcept {
    // A missing format is an error in every mode, and the caller then skips the scope check.
    if (sv_is_empty(doc->format)) {
        sv_add(table, QEL_SIGIL_SEVERITY_ERROR, QEL_SIGIL_DIAG_MISSING_REQUIRED, 0, 0,
               "missing required field: format (action: set 'format = qel.sigil.v1')");
        return;
    }
    const string_view format = doc->format;
    if (format == kSupportedFormat) return;
    // Strict mode never reaches the fallback, so any format other than the exact supported one is
    // an error there.
    if (!sp_is_strict(mode) && format.starts_with(kFormatPrefix)) {
        const string_view version = sp_slice(format, kFormatPrefix.size(), format.size());
        if (sp_is_plain_decimal(version) && sp_decimal_value<uint32_t>(version) >= 2) {
            sv_add(table, QEL_SIGIL_SEVERITY_WARNING, QEL_SIGIL_DIAG_SCHEMA_MISMATCH, 0, 0,
                   "unsupported higher sigil format; applying v1 compatibility fallback "
                   "(action: migrate consumer or use strict-contract to block)");
            return;
        }
    }
    sv_add(table, QEL_SIGIL_SEVERITY_ERROR, QEL_SIGIL_DIAG_SCHEMA_MISMATCH, 0, 0,
           "unsupported sigil format (expected qel.sigil.v1) "
           "(action: regenerate artifact with canonical producer)");
}

void check_scope(const qel_sigil_document *doc, uint32_t mode,
                 qel_sigil_validation_table *table) noexcept {
    // A missing scope is an error regardless of mode; only the hash requirements of a known scope
    // follow the contract severity.
    if (sv_is_empty(doc->ravuzo_scope)) {
        sv_add(table, QEL_SIGIL_SEVERITY_ERROR, QEL_SIGIL_DIAG_MISSING_REQUIRED, 0, 0,
               "missing required field: ravuzo_scope (action: set 'ravuzo_scope = local|system')");
        return;
    }
    const string_view scope = doc->ravuzo_scope;
    if (scope == "local") {
        if (!sv_is_hex16(doc->semantic_hash)) {
            sv_add(table, sv_contract_severity(mode), QEL_SIGIL_DIAG_MISSING_REQUIRED, 0, 0,
                   "local scope requires valid 16-hex semantic_hash "
                   "(action: regenerate local .sigil)");
        }
    } else if (scope == "system") {
        if (!sv_is_hex16(doc->system_hash)) {
            sv_add(table, sv_contract_severity(mode), QEL_SIGIL_DIAG_MISSING_REQUIRED, 0, 0,
                   "system scope requires valid 16-hex system_hash "
                   "(action: regenerate system .sigil)");
        }
    } else {
        sv_add(table, QEL_SIGIL_SEVERITY_ERROR, QEL_SIGIL_DIAG_TYPE, 0, 0,
               "invalid ravuzo_scope (expected local|system) (action: normalize ravuzo_scope)");
    }
}

// The numeric-literal rule for one pair: a present value must be a plain
// decimal literal. None of these keys is required.
void sv_validate_numeric_key_if_present(const qel_sigil_entry *entry, uint32_t mode,
                                        qel_sigil_validation_table *table, string_view section,
                                        string_view key) noexcept {
    // An absent entry passes, because none of these keys is required.
    if (entry == nullptr || sp_is_plain_decimal(entry->value)) return;
    const bool top_level = section.empty();
    char message[220];
    // A top-level key prints bare, for example "module_count", while a sectioned one prints as
    // "[web_routes].route_count"; the 220-byte buffer cuts anything longer.
    std::snprintf(message, sizeof message,
                  "invalid numeric value for %s%.*s%s%.*s (action: use non-negative integer "
                  "literal)",
                  top_level ? "" : "[", static_cast<int>(section.size()), section.data(),
                  top_level ? "" : "].", static_cast<int>(key.size()), key.data());
    // The result points at the entry's own line, with column 1.
    sv_add(table, sv_contract_severity(mode), QEL_SIGIL_DIAG_TYPE, entry->line, 1, message);
}

void check_consistency(const qel_sigil_document *doc, uint32_t mode, const EntryLookup &found,
                       qel_sigil_validation_table *table) noexcept {
    const uint32_t severity = sv_contract_severity(mode);
    const qel_sigil_entry *scope = found[kAnalysisScope];
    // Compared as exact text, and only when both sides exist; a missing ravuzo_scope was already
    // reported by check_scope.
    if (scope != nullptr && doc->ravuzo_scope != nullptr &&
        std::strcmp(scope->value, doc->ravuzo_scope) != 0) {
        sv_add(table, severity, QEL_SIGIL_DIAG_TYPE, scope->line, 1,
               "inconsistent scope between [analysis_summary].scope and ravuzo_scope "
               "(action: keep both aligned)");
    }
    const qel_sigil_entry *top_count = found[kTopModuleCount];
    const qel_sigil_entry *summary_count = found[kSummaryModuleCount];
    // Compared by value only when both counts are plain decimals; a malformed count is left to the
    // numeric-literal rule, so it is not reported twice.
    if (top_count != nullptr && summary_count != nullptr && sp_is_plain_decimal(top_count->value) &&
        sp_is_plain_decimal(summary_count->value) &&
        sp_decimal_value<uint64_t>(top_count->value) !=
            sp_decimal_value<uint64_t>(summary_count->value)) {
        sv_add(table, severity, QEL_SIGIL_DIAG_TYPE, summary_count->line, 1,
               "inconsistent module_count between top-level and [module_structural_summary] "
               "(action: regenerate artifact to normalize metadata)");
    }
    const qel_sigil_entry *top_status = found[kTopResolution];
    const qel_sigil_entry *summary_status = found[kSummaryResolution];
    // Compared as text, so any byte difference between the two statuses counts as inconsistent.
    if (top_status != nullptr && summary_status != nullptr &&
        std::strcmp(top_status->value, summary_status->value) != 0) {
        sv_add(table, severity, QEL_SIGIL_DIAG_TYPE, summary_status->line, 1,
               "inconsistent module_resolution_status between top-level and "
               "[module_structural_summary] (action: regenerate artifact to keep consistency)");
    }
}

}  // namespace

bool sv_is_hex16(const char *text) noexcept {
    if (text == nullptr) return false;
    size_t n = 0;
    // The loop returns false as soon as a 17th character shows up, so a long string is never
    // scanned to its end; a shorter one fails at the final length test.
    for (; text[n] != '\0'; ++n) {
        if (n == 16) return false;
        const char c = text[n];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    return n == 16;
}

void sv_add(qel_sigil_validation_table *table, uint32_t severity, uint32_t kind, uint32_t line,
            uint32_t column, const char *message) noexcept {
    // Once the table is full, later results are dropped without any sign; callers that stop early
    // test sv_full themselves.
    if (sv_full(table)) return;
    // The slot index is taken before the count grows, so count always equals the number of filled
    // slots.
    qel_sigil_validation_result &r = table->results[table->count++];
    r.severity = severity;
    r.kind = kind;
    r.line = line;
    r.column = column;
    // The slot was zeroed with the table, so the bytes behind the text stay 0.
    nolva::copy_bounded(r.message, sizeof r.message, message);
}

extern "C" bool qel_sigil_validate_collect(const qel_sigil_document *doc, uint32_t mode,
                                           qel_sigil_validation_table *table) {
    // Null arguments are the only false return; a document full of errors still returns true, so
    // callers must read the table for the outcome.
    if (doc == nullptr || table == nullptr) return false;
    // Zeroing first discards the results of any earlier call and gives every message slot the zero
    // tail that sv_add relies on.
    std::memset(static_cast<void *>(table), 0, sizeof *table);
    check_format(doc, mode, table);
    if (!sv_is_empty(doc->format)) check_scope(doc, mode, table);
    const EntryLookup found(doc);
    for (size_t p = 0; p < kNumericPairs; ++p) {
        sv_validate_numeric_key_if_present(found[p], mode, table, kPairs[p].section, kPairs[p].key);
    }
    // With no entries every lookup is null, so nothing could be found inconsistent.
    if (doc->entries.count > 0) check_consistency(doc, mode, found, table);
    // has_web_routes is set when any entry of [web_routes] was seen, so [web_route.N] sections
    // without that block are never checked.
    if (doc->has_web_routes) sv_validate_web_routes(doc, mode, table);
    return true;
}
