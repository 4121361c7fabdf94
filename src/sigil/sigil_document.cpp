// The sigil document as a whole: kind names, the error test, disposal, and
// appending diagnostics (from the parser and from the validator).
#include <cstdlib>
#include <cstring>

#include "../common/grow.h"
#include "../common/str.h"
#include "sigil_internal.h"

namespace {

// Indexed by kind number, so each name's position is its kind value; nine entries cover kinds 0
// through 8.
constexpr const char *kKindNames[] = {
    "ok",
    "syntax",
    "type",
    "missing_required",
    "duplicate_key",
    "unknown_field",
    "deprecated_field",
    "schema_mismatch",
    "io",
};

// Frees every owned string of one route; the route record itself goes with the routes array.
void free_route(qel_sigil_web_route &r) noexcept {
    std::free(r.route_id);
    std::free(r.method);
    std::free(r.path);
    std::free(r.route_name);
    std::free(r.handler);
    std::free(r.module);
    std::free(r.group);
    std::free(r.middleware);
    std::free(r.path_params);
    std::free(r.route_hash);
    std::free(r.source_origin);
}

}  // namespace

bool sp_push_diag(qel_sigil_diag_array *diags, uint32_t severity, uint32_t kind, uint32_t line,
                  uint32_t column, const char *message) noexcept {
    // The count changes only after the array has room, so a failed growth leaves the array as it
    // was and drops this diagnostic.
    if (!nolva::grow_for_one(diags->items, diags->count, diags->capacity, sp_first_diag_slots)) {
        return false;
    }
    qel_sigil_diag &d = diags->items[diags->count++];
    d.severity = severity;
    d.kind = kind;
    d.line = line;
    d.column = column;
    // A failed copy leaves a null message, but the diagnostic is still counted and true is
    // returned.
    d.message = nolva::copy_str(message);
    return true;
}

extern "C" {

const char *qel_sigil_diag_kind_str(uint32_t kind) {
    // With nine names, kind 8 gives "io" and kind 9 or above gives "unknown".
    constexpr uint32_t known = sizeof kKindNames / sizeof kKindNames[0];
    return kind < known ? kKindNames[kind] : "unknown";
}

void qel_sigil_document_dispose(qel_sigil_document *doc) {
    if (doc == nullptr) return;
    std::free(doc->source_path);
    std::free(doc->format);
    std::free(doc->ravuzo_scope);
    std::free(doc->visual_engine);
    std::free(doc->semantic_hash);
    std::free(doc->system_hash);
    std::free(doc->web_topology_hash);
    std::free(doc->manifest_format);
    std::free(doc->manifest_producer);
    std::free(doc->manifest_project);
    // The null check keeps a nonzero count with no array from being walked.
    if (doc->routes.items != nullptr) {
        for (uint64_t i = 0; i < doc->routes.count; ++i) free_route(doc->routes.items[i]);
    }
    std::free(doc->routes.items);
    if (doc->entries.items != nullptr) {
        for (uint64_t i = 0; i < doc->entries.count; ++i) {
            qel_sigil_entry &e = doc->entries.items[i];
            std::free(e.section);
            std::free(e.key);
            std::free(e.value);
        }
    }
    std::free(doc->entries.items);
    if (doc->diagnostics.items != nullptr) {
        for (uint64_t i = 0; i < doc->diagnostics.count; ++i) {
            std::free(doc->diagnostics.items[i].message);
        }
    }
    std::free(doc->diagnostics.items);
    // Zeroing the whole document after freeing makes a second dispose free only nulls and walk
    // zero counts.
    std::memset(static_cast<void *>(doc), 0, sizeof *doc);
}

bool qel_sigil_document_has_errors(const qel_sigil_document *doc) {
    // A null document counts as failed, so callers never read it as clean.
    if (doc == nullptr) return true;
    const qel_sigil_diag *items = doc->diagnostics.items;
    if (items == nullptr) return false;
    for (uint64_t i = 0; i < doc->diagnostics.count; ++i) {
        if (items[i].severity == QEL_SIGIL_SEVERITY_ERROR) return true;
    }
    return false;
}

// Appends the contract findings behind the document's diagnostics. An error
// finding that cannot be stored still makes the answer false: losing it for
// lack of memory must not turn a failed check into a pass.
bool qel_sigil_validate(qel_sigil_document *doc, uint32_t mode) {
    if (doc == nullptr) return false;
    qel_sigil_validation_table table;
    // When collection fails nothing is appended and the answer is false.
    if (!qel_sigil_validate_collect(doc, mode, &table)) return false;
    bool lost_error = false;
    for (uint64_t i = 0; i < table.count; ++i) {
        const qel_sigil_validation_result &r = table.results[i];
        // A warning that cannot be stored is dropped silently; only a lost error changes the
        // answer.
        if (!sp_push_diag(&doc->diagnostics, r.severity, r.kind, r.line, r.column, r.message) &&
            r.severity == QEL_SIGIL_SEVERITY_ERROR) {
            lost_error = true;
        }
    }
    // The scan covers every diagnostic, so parser errors already present also make validation
    // fail.
    return !lost_error && !qel_sigil_document_has_errors(doc);
}

}  // extern "C"
