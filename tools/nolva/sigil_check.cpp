// One sigil metadata file through the library's sigil family: parse (which
// validates the contract when the file parsed cleanly) and collect every
// diagnostic the document holds.
#include "sigil_check.h"

#include <qel_sigil.h>

namespace nolva::cli {

SigilReport check_sigil_file(const std::string &path, bool strict) {
    qel_sigil_document doc{};
    qel_sigil_parse_file(path.c_str(), strict ? QEL_SIGIL_MODE_STRICT : QEL_SIGIL_MODE_LENIENT, &doc);
    SigilReport report;
    report.path = path;
    report.has_errors = qel_sigil_document_has_errors(&doc);
    report.findings.reserve(static_cast<size_t>(doc.diagnostics.count));
    for (uint64_t i = 0; i < doc.diagnostics.count; ++i) {
        const qel_sigil_diag &d = doc.diagnostics.items[i];
        SigilFinding f;
        f.error = d.severity == QEL_SIGIL_SEVERITY_ERROR;
        f.kind = qel_sigil_diag_kind_str(d.kind);
        f.line = d.line;
        f.column = d.column;
        // The library leaves a message out only when memory ran short.
        f.message = d.message ? d.message : "(message lost: out of memory)";
        report.findings.push_back(std::move(f));
    }
    qel_sigil_document_dispose(&doc);
    return report;
}

}  // namespace nolva::cli
