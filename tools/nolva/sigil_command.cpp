// `nolva sigil check FILE... [--strict] [--format text|json]`: parses and
// validates sigil metadata files and reports every finding, as compiler
// diagnostics on standard error or as one JSON document on standard output.
#include <qel_diagnostic.h>

#include <cstdio>
#include <vector>

#include "cli_args.h"
#include "commands.h"
#include "errors.h"
#include "json.h"
#include "sigil_check.h"

namespace nolva::cli {

namespace {

constexpr OptionSpec check_options[] = {
    {"strict", 0, "", "apply the strict contract: findings that are warnings otherwise become errors"},
    {"format", 0, "text|json", "text diagnostics on standard error (default), or one JSON document on standard output"},
    {"color", 0, "auto|always|never", "colour the text diagnostics (default: auto, honouring NO_COLOR)"},
    {"help", 'h', "", "show this help"},
};

std::string check_help() {
    return "Usage: nolva sigil check FILE... [--strict] [--format text|json]\n"
           "\n"
           "Parses and validates each sigil metadata file (format qel.sigil.v1) and\n"
           "reports every finding: with --format text as compiler diagnostics on\n"
           "standard error (file:line:column, the offending line with a caret, the\n"
           "finding's kind in brackets), with --format json as one JSON document on\n"
           "standard output and nothing else there.\n"
           "\n"
           "Options:\n" +
           format_options(check_options) +
           "\n"
           "Exit status: 0 when no file has an error (warnings allowed), 1 when one\n"
           "has, 2 for a wrong command line.\n";
}

void print_text(const std::vector<SigilReport> &reports) {
    size_t errors = 0, warnings = 0;
    for (const auto &report : reports) {
        for (const auto &f : report.findings) {
            (f.error ? errors : warnings) += 1;
            // The header of a finding without a line carries no position, so
            // its message names the file unless it does already.
            std::string message = f.message;
            if (f.line == 0 && message.find(report.path) == std::string::npos) message = report.path + ": " + message;
            qel_diagnostic d{};
            d.level = f.error ? QEL_DIAG_ERROR : QEL_DIAG_WARNING;
            d.message = message.c_str();
            d.file = report.path.c_str();
            d.line = f.line;
            d.column = f.column;
            d.code_text = f.kind.c_str();
            qel_diagnostic_emit(&d);
        }
    }
    std::fflush(stderr);
    std::fprintf(stderr, "nolva: checked %zu file%s: %zu error%s, %zu warning%s\n", reports.size(),
                 reports.size() == 1 ? "" : "s", errors, errors == 1 ? "" : "s", warnings,
                 warnings == 1 ? "" : "s");
}

void print_json(const std::vector<SigilReport> &reports, bool strict) {
    size_t errors = 0, warnings = 0;
    std::string out = "{\n  \"mode\": " + json_string(strict ? "strict" : "lenient") + ",\n  \"files\": [";
    for (size_t r = 0; r < reports.size(); ++r) {
        const SigilReport &report = reports[r];
        out += r ? ",\n" : "\n";
        out += "    {\"path\": " + json_string(report.path) + ", \"ok\": " + (report.has_errors ? "false" : "true") +
               ", \"diagnostics\": [";
        for (size_t i = 0; i < report.findings.size(); ++i) {
            const SigilFinding &f = report.findings[i];
            (f.error ? errors : warnings) += 1;
            out += i ? ",\n" : "\n";
            out += "      {\"severity\": " + json_string(f.error ? "error" : "warning") +
                   ", \"kind\": " + json_string(f.kind) + ", \"line\": " + std::to_string(f.line) +
                   ", \"column\": " + std::to_string(f.column) + ", \"message\": " + json_string(f.message) + "}";
        }
        out += report.findings.empty() ? "]}" : "\n    ]}";
    }
    out += reports.empty() ? "],\n" : "\n  ],\n";
    out += "  \"errors\": " + std::to_string(errors) + ",\n  \"warnings\": " + std::to_string(warnings) + "\n}\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (std::fflush(stdout) != 0) throw Failure("cannot write to standard output");
}

int run_check(std::span<const std::string> args) {
    ParsedArgs parsed = parse_args(check_options, args, "sigil check");
    if (parsed.flag("help", false)) {
        std::fputs(check_help().c_str(), stdout);
        return exit_ok;
    }
    std::string format = parsed.value("format").value_or("text");
    if (format != "text" && format != "json") {
        throw UsageError("invalid value '" + format + "' for '--format': expected text or json");
    }
    std::string color = parsed.value("color").value_or("auto");
    if (color == "always" || color == "never") {
        qel_diagnostic_set_colors(color == "always");
    } else if (color != "auto") {
        throw UsageError("invalid value '" + color + "' for '--color': expected auto, always or never");
    }
    if (parsed.positional.empty()) {
        throw UsageError("'nolva sigil check' needs at least one FILE", "see 'nolva sigil check --help'");
    }
    bool strict = parsed.flag("strict", false);
    std::vector<SigilReport> reports;
    bool any_error = false;
    for (const auto &path : parsed.positional) {
        reports.push_back(check_sigil_file(path, strict));
        any_error = any_error || reports.back().has_errors;
    }
    if (format == "json") {
        print_json(reports, strict);
    } else {
        print_text(reports);
    }
    return any_error ? exit_failure : exit_ok;
}

}  // namespace

int run_sigil(std::span<const std::string> args) {
    if (args.empty()) {
        throw UsageError("'nolva sigil' needs a subcommand", "nolva sigil check FILE...");
    }
    if (args[0] == "check") return run_check(args.subspan(1));
    if (args[0] == "--help" || args[0] == "-h") {
        std::fputs(check_help().c_str(), stdout);
        return exit_ok;
    }
    std::vector<std::string> known = {"check"};
    std::string near = nearest_word(args[0], known);
    throw UsageError("unknown sigil subcommand '" + args[0] + "'",
                     near.empty() ? "nolva sigil check FILE..." : "did you mean '" + near + "'?");
}

}  // namespace nolva::cli
