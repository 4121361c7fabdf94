// Arbitrary bytes as a sigil file, parsed and validated in lenient and
// strict modes, then collected again into a fixed table and disposed.
#include <cstdlib>
#include <string_view>

#include "memfile.h"
#include "qel_sigil.h"

namespace {

void check_document(const qel_sigil_document &doc) {
    if (doc.diagnostics.count > doc.diagnostics.capacity) std::abort();
    if (doc.entries.count > doc.entries.capacity) std::abort();
    if (doc.routes.count > doc.routes.capacity) std::abort();
    for (uint64_t i = 0; i < doc.entries.count; ++i) {
        const qel_sigil_entry &e = doc.entries.items[i];
        if (e.key != nullptr && e.key[0] == '\0') std::abort();
        if (e.value != nullptr && e.value[0] == '\0') std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    MemFile file(std::string_view(reinterpret_cast<const char *>(data), size));
    if (!file.ok()) return 0;
    static const uint32_t modes[] = {0, 1, 2, 3, 4, 0xFFFFFFFFu};
    for (uint32_t mode : modes) {
        qel_sigil_document doc;
        qel_sigil_parse_file(file.path(), mode, &doc);
        check_document(doc);
        static qel_sigil_validation_table table;
        if (!qel_sigil_validate_collect(&doc, mode, &table)) std::abort();
        if (table.count > QEL_SIGIL_VALIDATION_MAX_RESULTS) std::abort();
        qel_sigil_validate(&doc, mode);
        (void)qel_sigil_document_has_errors(&doc);
        for (uint64_t i = 0; i < doc.diagnostics.count; ++i) {
            (void)qel_sigil_diag_kind_str(doc.diagnostics.items[i].kind);
        }
        qel_sigil_document_dispose(&doc);
        qel_sigil_document_dispose(&doc);  // a disposed document may be disposed again
    }
    return 0;
}
