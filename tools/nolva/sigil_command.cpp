// `nolva sigil check FILE... [--strict] [--format text|json|sarif]`: parses
// and validates sigil metadata files and reports every finding, as compiler
// diagnostics on standard error, as one JSON document or as one SARIF log on
// standard output.
#include <qel_diagnostic.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "cli_args.h"
#include "commands.h"
#include "errors.h"
#include "json.h"
#include "sigil_check.h"
#include "sigil_sarif.h"
#include "sigil_text.h"

namespace nolva::cli {

namespace {

// The option table is passed both to parse_args and to format_options for the help text. "strict"
// and "help" are read as flags, and "format" and "color" as values.
constexpr OptionSpec check_options[] = {
    {"strict", 0, "", "apply the strict contract: findings that are warnings otherwise become errors"},
    {"format", 0, "text|json|sarif",
     "text diagnostics on standard error (default), one JSON document or one SARIF 2.1.0 log on standard output"},
    {"color", 0, "auto|always|never", "colour the text diagnostics (default: auto, honouring NO_COLOR)"},
    {"help", 'h', "", "show this help"},
};

std::string check_help() {
    return "Usage: nolva sigil check FILE... [--strict] [--format text|json|sarif]\n"
           "\n"
           "Parses and validates each sigil metadata file (format qel.sigil.v1) and\n"
           "reports every finding: with --format text as compiler diagnostics on\n"
           "standard error (file:line:column, the offending line with a caret, the\n"
           "finding's kind in brackets), with --format json as one JSON document and\n"
           "with --format sarif as one SARIF 2.1.0 log (for code-scanning tools) on\n"
           "standard output and nothing else there.\n"
           "\n"
           "FILE must be a regular file; '-' reads standard input to its end. Control\n"
           "characters of a file are shown as escapes such as \\x1b. A NUL byte ends\n"
           "what is read (a warning says where), and a UTF-8 byte-order mark is read\n"
           "as part of the first key (a note says so).\n"
           "\n"
           "Options:\n" +
           format_options(check_options) +
           "\n"
           "The format and every kind of finding: docs/sigil.md; examples in\n"
           "examples/sigil/.\n"
           "\n"
           "Exit status: 0 when no file has an error (warnings allowed), 1 when one\n"
           "has, 2 for a wrong command line.\n";
}

// Counts files, errors and warnings across all reports for the summary line and the JSON totals;
// notes are counted in neither.
struct Totals {
    size_t files = 0, errors = 0, warnings = 0;
    void count(const SigilReport &report) {
        ++files;
        for (const auto &f : report.findings) {
            if (f.level == FindingLevel::error) ++errors;
            if (f.level == FindingLevel::warning) ++warnings;
        }
    }
};

// The final return is reached only for a value outside the enum.
uint32_t diagnostic_level(FindingLevel level) {
    switch (level) {
        case FindingLevel::error: return QEL_DIAG_ERROR;
        case FindingLevel::warning: return QEL_DIAG_WARNING;
        case FindingLevel::note: return QEL_DIAG_NOTE;
    }
    return QEL_DIAG_NOTE;
}

// Clears the buffer after writing, so the caller can keep appending to it.
void write_stderr(std::string &text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    text.clear();
}

// The findings of one file as the library's printer shows them, the source
// lines taken from the bytes already read.
void print_text(const SigilReport &report, bool colour, std::string &out) {
    // SourceLines keeps a view into report.bytes, so report must outlive it, as it does within
    // this function.
    const SourceLines lines(report.bytes);
    for (const auto &f : report.findings) {
        // The header of a finding without a line carries no position, so
        // its message names the file unless it does already.
        std::string message = f.message;
        // For example, a line-less "cannot read" for a.sigil becomes "a.sigil: cannot read".
        if (f.line == 0 && message.find(report.path) == std::string::npos) message = report.path + ": " + message;
        // d's pointers refer to message, report.path and f.kind, which live only for this
        // iteration; append_diagnostic uses them at once.
        qel_diagnostic d{};
        d.level = diagnostic_level(f.level);
        d.message = message.c_str();
        d.file = report.path.c_str();
        d.line = f.line;
        d.column = f.column;
        d.code_text = f.kind.c_str();
        append_diagnostic(out, d, colour, &lines);
        // Flushing at 1 MiB keeps the buffer bounded however many findings a file has.
        if (out.size() >= (1u << 20)) write_stderr(out);
    }
}

// For example: "nolva: checked 1 file: 2 errors, 1 warning".
void print_summary(const Totals &totals) {
    std::fprintf(stderr, "nolva: checked %zu file%s: %zu error%s, %zu warning%s\n", totals.files,
                 totals.files == 1 ? "" : "s", totals.errors, totals.errors == 1 ? "" : "s", totals.warnings,
                 totals.warnings == 1 ? "" : "s");
}

// The first element of each array follows a newline, each later one ",\n"; line and column stay 0
// where the finding has none.
std::string json_document(const std::vector<SigilReport> &reports, bool strict, const Totals &totals) {
    std::string out = "{\n  \"mode\": " + json_string(strict ? "strict" : "lenient") + ",\n  \"files\": [";
    for (size_t r = 0; r < reports.size(); ++r) {
        const SigilReport &report = reports[r];
        out += r ? ",\n" : "\n";
        out += "    {\"path\": " + json_string(report.path) + ", \"ok\": " + (report.has_errors ? "false" : "true") +
               ", \"diagnostics\": [";
        for (size_t i = 0; i < report.findings.size(); ++i) {
            const SigilFinding &f = report.findings[i];
            out += i ? ",\n" : "\n";
            out += "      {\"severity\": " + json_string(level_word(f.level)) + ", \"kind\": " + json_string(f.kind) +
                   ", \"line\": " + std::to_string(f.line) + ", \"column\": " + std::to_string(f.column) +
                   ", \"message\": " + json_string(f.message) + "}";
        }
        // A file with no findings closes its array as "[]" on one line.
        out += report.findings.empty() ? "]}" : "\n    ]}";
    }
    out += reports.empty() ? "],\n" : "\n  ],\n";
    out += "  \"errors\": " + std::to_string(totals.errors) + ",\n  \"warnings\": " +
           std::to_string(totals.warnings) + "\n}\n";
    return out;
}

// On ERANGE the buffer doubles and getcwd is tried again; any other failure gives an empty string.
std::string current_folder() {
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return "";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

void write_stdout(const std::string &text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    // The flush makes a write error show up as a Failure instead of passing unnoticed.
    if (std::fflush(stdout) != 0) throw Failure("cannot write to standard output");
}

int run_check(std::span<const std::string> args) {
    ParsedArgs parsed = parse_args(check_options, args, "sigil check");
    // Help is checked before format, colour and files, so --help works on its own.
    if (parsed.flag("help", false)) {
        std::fputs(check_help().c_str(), stdout);
        return exit_ok;
    }
    std::string format = parsed.value("format").value_or("text");
    if (format != "text" && format != "json" && format != "sarif") {
        throw UsageError("invalid value '" + format + "' for '--format': expected text, json or sarif");
    }
    std::string color = parsed.value("color").value_or("auto");
    if (color == "always" || color == "never") {
        // Only "always" and "never" override the library; "auto" leaves its colour decision as it
        // is.
        qel_diagnostic_set_colors(color == "always");
    } else if (color != "auto") {
        throw UsageError("invalid value '" + color + "' for '--color': expected auto, always or never");
    }
    if (parsed.positional.empty()) {
        throw UsageError("'nolva sigil check' needs at least one FILE", "see 'nolva sigil check --help'");
    }
    const bool strict = parsed.flag("strict", false);
    bool any_error = false;
    Totals totals;
    if (format == "text") {
        // Each file is printed as soon as it is checked and then let go.
        const bool colour = qel_diagnostic_colors_enabled();
        std::string out;
        for (const auto &path : parsed.positional) {
            SigilReport report = check_sigil_file(path, strict);
            any_error = any_error || report.has_errors;
            totals.count(report);
            print_text(report, colour, out);
        }
        // Sends the remainder, then flushes, so every diagnostic comes before the summary.
        write_stderr(out);
        std::fflush(stderr);
        print_summary(totals);
        return any_error ? exit_failure : exit_ok;
    }
    // JSON and SARIF are single documents, so every report is kept until all files are checked.
    std::vector<SigilReport> reports;
    for (const auto &path : parsed.positional) {
        reports.push_back(check_sigil_file(path, strict));
        any_error = any_error || reports.back().has_errors;
        totals.count(reports.back());
        // JSON needs no source lines; SARIF counts columns in them.
        if (format == "json") std::string().swap(reports.back().bytes);
    }
    // Only the chosen branch runs, so the current folder is looked up only for SARIF.
    write_stdout(format == "json" ? json_document(reports, strict, totals) : sarif_log(reports, current_folder()));
    return any_error ? exit_failure : exit_ok;
}

}  // namespace

int run_sigil(std::span<const std::string> args) {
    if (args.empty()) {
        throw UsageError("'nolva sigil' needs a subcommand", "nolva sigil check FILE...");
    }
    // subspan(1) drops "check", so run_check sees only its own arguments.
    if (args[0] == "check") return run_check(args.subspan(1));
    if (args[0] == "--help" || args[0] == "-h") {
        std::fputs(check_help().c_str(), stdout);
        return exit_ok;
    }
    std::vector<std::string> known = {"check"};
    // For a mistyped subcommand, the closest known word becomes the hint; with none, the usage
    // line is shown instead.
    std::string near = nearest_word(args[0], known);
    throw UsageError("unknown sigil subcommand '" + args[0] + "'",
                     near.empty() ? "nolva sigil check FILE..." : "did you mean '" + near + "'?");
}

}  // namespace nolva::cli
