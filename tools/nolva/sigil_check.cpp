// One sigil metadata file through the library's sigil family: the tool reads
// the file once (never blocking on a FIFO, refusing anything but a regular
// file), hands the library exactly those bytes through an anonymous memory
// file, and collects every diagnostic the document holds. It then says what
// the library's reading leaves unsaid: that a NUL byte ended the text early,
// and that a byte-order mark became part of the first key.
#include "sigil_check.h"

#include <qel_sigil.h>

#include <algorithm>

#include "sigil_input.h"

namespace nolva::cli {

namespace {

constexpr const char *kReadFailure = "could not read sigil metadata file '";

SigilFinding unreadable(const std::string &shown, const std::string &reason) {
    return {FindingLevel::error, qel_sigil_diag_kind_str(QEL_SIGIL_DIAG_IO), 0, 0,
            kReadFailure + shown + "': " + reason};
}

// The library's findings; a read failure that names the memory file is told
// with the user's name for the file.
void collect(const qel_sigil_document &doc, const std::string &parsed_path, SigilReport &report) {
    const std::string parsed_prefix = kReadFailure + parsed_path + "': ";
    report.findings.reserve(static_cast<size_t>(doc.diagnostics.count) + 2);
    for (uint64_t i = 0; i < doc.diagnostics.count; ++i) {
        const qel_sigil_diag &d = doc.diagnostics.items[i];
        SigilFinding f;
        f.level = d.severity == QEL_SIGIL_SEVERITY_ERROR ? FindingLevel::error : FindingLevel::warning;
        f.kind = qel_sigil_diag_kind_str(d.kind);
        f.line = d.line;
        f.column = d.column;
        // The library leaves a message out only when memory ran short.
        f.message = d.message ? d.message : "(message lost: out of memory)";
        if (d.kind == QEL_SIGIL_DIAG_IO && f.message.starts_with(parsed_prefix)) {
            f.message = kReadFailure + report.path + "': " + f.message.substr(parsed_prefix.size());
        }
        report.findings.push_back(std::move(f));
    }
}

// The library's text ends at the first NUL byte; what follows is never
// checked, so the user is told where it stands.
void warn_about_nul(SigilReport &report) {
    const size_t nul = report.bytes.find('\0');
    if (nul == std::string::npos) return;
    const auto line = static_cast<uint32_t>(1 + std::count(report.bytes.begin(), report.bytes.begin() + static_cast<std::ptrdiff_t>(nul), '\n'));
    const size_t line_start = report.bytes.rfind('\n', nul) == std::string::npos ? 0 : report.bytes.rfind('\n', nul) + 1;
    const size_t rest = report.bytes.size() - nul;
    report.findings.push_back({FindingLevel::warning, qel_sigil_diag_kind_str(QEL_SIGIL_DIAG_IO), line,
                               static_cast<uint32_t>(nul - line_start + 1),
                               "NUL byte: the file's text ends here, the " + std::to_string(rest) +
                                   " byte" + (rest == 1 ? "" : "s") +
                                   " from it on are not checked (action: remove the NUL byte)"});
}

// A UTF-8 byte-order mark is not recognised: it becomes part of the first
// line's text. A note after the finding it causes names it.
void explain_byte_order_mark(SigilReport &report) {
    if (!report.bytes.starts_with("\xEF\xBB\xBF")) return;
    auto cause = std::find_if(report.findings.begin(), report.findings.end(),
                              [](const SigilFinding &f) { return f.line == 1; });
    const bool unknown = cause != report.findings.end() &&
                         cause->kind == qel_sigil_diag_kind_str(QEL_SIGIL_DIAG_UNKNOWN_FIELD);
    SigilFinding note{FindingLevel::note,
                      cause != report.findings.end() ? cause->kind : qel_sigil_diag_kind_str(QEL_SIGIL_DIAG_SYNTAX),
                      1, 1,
                      std::string("the file starts with a UTF-8 byte-order mark (bytes EF BB BF), which is read as part of ") +
                          (unknown ? "the first key: that is why the field is unknown"
                                   : "the first line") +
                          " (action: save the file as UTF-8 without a byte-order mark)"};
    if (cause == report.findings.end()) {
        report.findings.insert(report.findings.begin(), std::move(note));
    } else {
        report.findings.insert(cause + 1, std::move(note));
    }
}

}  // namespace

const char *level_word(FindingLevel level) {
    switch (level) {
        case FindingLevel::error: return "error";
        case FindingLevel::warning: return "warning";
        case FindingLevel::note: return "note";
    }
    return "note";
}

SigilReport check_sigil_file(const std::string &path, bool strict) {
    SigilReport report;
    report.path = path == "-" ? stdin_name : path;
    SigilInput input = read_sigil_input(path);
    if (!input.ok) {
        report.has_errors = true;
        report.findings.push_back(unreadable(report.path, input.reason));
        return report;
    }
    report.bytes = std::move(input.bytes);

    // The parser is given the bytes read above, so it sees exactly what the
    // snippets show. Without memory files a regular file is parsed by name.
    SigilSnapshot snapshot(report.bytes);
    std::string parsed_path = snapshot.ok() ? snapshot.path() : path;
    if (!snapshot.ok() && path == "-") {
        report.has_errors = true;
        report.findings.push_back(unreadable(report.path, "cannot hand standard input to the parser"));
        return report;
    }
    qel_sigil_document doc{};
    qel_sigil_parse_file(parsed_path.c_str(), strict ? QEL_SIGIL_MODE_STRICT : QEL_SIGIL_MODE_LENIENT, &doc);
    report.has_errors = qel_sigil_document_has_errors(&doc);
    collect(doc, parsed_path, report);
    qel_sigil_document_dispose(&doc);

    warn_about_nul(report);
    explain_byte_order_mark(report);
    return report;
}

}  // namespace nolva::cli
