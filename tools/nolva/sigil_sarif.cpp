/*
 * Builds a SARIF 2.1.0 log as text: one run whose driver lists a fixed rule table, then one result
 * per finding, in report order. Each result gets its file location from path_uri, and its rule
 * index from matching the finding's kind string against the table. Columns are converted from the
 * reports' 1-based byte counts to code points using each report's own bytes through SourceLines.
 * That is why JSON output may drop the bytes and SARIF output must keep them.
 */
#include "sigil_sarif.h"

#include <nolva_render.h>
#include <qel_sigil.h>

#include "json.h"
#include "sigil_text.h"

namespace nolva::cli {

namespace {

struct Rule {
    uint32_t kind;
    const char *short_text;
    const char *full_text;
};

// Every kind of finding the library reports, in the order of its numbers.
constexpr Rule rules[] = {
    {QEL_SIGIL_DIAG_SYNTAX, "Malformed line",
     "A line is neither a comment, a section header nor a 'key = value' pair: an invalid section header, "
     "a line without '=', or an empty key."},
    {QEL_SIGIL_DIAG_TYPE, "Value of the wrong form or out of agreement",
     "An empty value, a count that is not a non-negative integer literal, values that disagree between "
     "sections, an invalid scope, route method, path, origin or web topology hash, or a route count that "
     "does not match the route sections."},
    {QEL_SIGIL_DIAG_MISSING_REQUIRED, "Required field missing",
     "A required field is absent or unusable: format, ravuzo_scope, the 16-hex hash that the scope "
     "requires, or a required field of a web route."},
    {QEL_SIGIL_DIAG_DUPLICATE_KEY, "Duplicate key",
     "A key is repeated within one section name, or two web routes share a route_id."},
    {QEL_SIGIL_DIAG_UNKNOWN_FIELD, "Unknown top-level field",
     "A top-level key that the format does not define; an error in the strict mode, a warning otherwise."},
    {QEL_SIGIL_DIAG_DEPRECATED_FIELD, "Deprecated field",
     "Use of the deprecated key ravuzo_style; use visual_engine instead."},
    {QEL_SIGIL_DIAG_SCHEMA_MISMATCH, "Unsupported format",
     "The format identifier is not qel.sigil.v1 (a higher version is read as v1 in the lenient mode)."},
    {QEL_SIGIL_DIAG_IO, "File not read",
     "The file cannot be read, or is read only in part because it holds a NUL byte."},
};

// Linear match against the library's name for each rule kind. An unknown kind gives -1, and the
// result then carries no ruleIndex.
int rule_index(const std::string &kind) {
    for (size_t i = 0; i < std::size(rules); ++i) {
        if (kind == qel_sigil_diag_kind_str(rules[i].kind)) return static_cast<int>(i);
    }
    return -1;
}

// '/' counts as unreserved so path separators survive encoding.
bool unreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}

// Each other byte becomes %XX in uppercase hex, e.g. "my file.sigil" gives "my%20file.sigil".
// escape holds '%', two digits and the NUL.
std::string percent_encoded(const std::string &path) {
    std::string out;
    for (unsigned char c : path) {
        if (unreserved(c)) {
            out += static_cast<char>(c);
        } else {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", c);
            out += escape;
        }
    }
    return out;
}

// The 1-based column in code points of the 1-based byte column `column`.
uint32_t code_point_column(const std::optional<std::string> &text, uint32_t column) {
    // With no line text, or column 0 or 1, the column is already right.
    if (!text || column <= 1) return column;
    // Bytes past the line's end count one point each. For example, in "é=1" (bytes C3 A9 3D 31),
    // byte column 4 covers 3 bytes, skips continuation A9 and gives 2 + 1 = 3.
    const size_t covered = std::min(static_cast<size_t>(column) - 1, text->size());
    uint32_t points = 0;
    for (size_t i = 0; i < covered; ++i) {
        if ((static_cast<unsigned char>((*text)[i]) & 0xC0u) != 0x80u) ++points;
    }
    return points + 1 + static_cast<uint32_t>(column - 1 - covered);
}

// Written in array order, so a ruleIndex from rule_index points at the right entry.
void append_rules(std::string &out) {
    out += "\"rules\": [";
    for (size_t i = 0; i < std::size(rules); ++i) {
        out += i ? ",\n" : "\n";
        out += "            {\"id\": " + json_string(qel_sigil_diag_kind_str(rules[i].kind)) +
               ", \"shortDescription\": {\"text\": " + json_string(rules[i].short_text) +
               "}, \"fullDescription\": {\"text\": " + json_string(rules[i].full_text) + "}}";
    }
    out += "\n          ]";
}

void append_result(std::string &out, const SigilFinding &f, const std::string &uri, bool relative,
                   const SourceLines &lines) {
    out += "        {\"ruleId\": " + json_string(f.kind);
    const int index = rule_index(f.kind);
    if (index >= 0) out += ", \"ruleIndex\": " + std::to_string(index);
    out += ", \"level\": " + json_string(level_word(f.level));
    out += ", \"message\": {\"text\": " + json_string(f.message) + "}";
    out += ", \"locations\": [{\"physicalLocation\": {\"artifactLocation\": {\"uri\": " + json_string(uri);
    if (relative) out += ", \"uriBaseId\": \"%SRCROOT%\"";
    out += "}";
    if (f.line > 0) {
        out += ", \"region\": {\"startLine\": " + std::to_string(f.line);
        if (f.column > 0) out += ", \"startColumn\": " + std::to_string(code_point_column(lines.line(f.line), f.column));
        out += "}";
    }
    out += "}}]}";
}

}  // namespace

std::string path_uri(const std::string &path, const std::string &base) {
    if (!path.starts_with("/")) return percent_encoded(path);
    std::string folder = base.ends_with("/") ? base : base + "/";
    if (path.starts_with(folder) && path.size() > folder.size()) return percent_encoded(path.substr(folder.size()));
    return "file://" + percent_encoded(path);
}

std::string sarif_log(const std::vector<SigilReport> &reports, const std::string &base) {
    std::string out =
        "{\n  \"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\",\n  \"version\": \"2.1.0\",\n"
        "  \"runs\": [\n    {\n      \"tool\": {\n        \"driver\": {\n"
        "          \"name\": \"nolva sigil check\",\n          \"version\": " +
        json_string(nolva_render_version()) + ",\n          ";
    append_rules(out);
    out += "\n        }\n      },\n      \"columnKind\": \"unicodeCodePoints\",\n      \"results\": [";
    bool first = true;
    for (const SigilReport &report : reports) {
        const std::string uri = path_uri(report.path, base);
        const bool relative = !uri.starts_with("file://");
        const SourceLines lines(report.bytes);
        for (const SigilFinding &f : report.findings) {
            out += first ? "\n" : ",\n";
            first = false;
            append_result(out, f, uri, relative, lines);
        }
    }
    // With no findings, results closes as "[]" on the same line.
    out += first ? "]\n" : "\n      ]\n";
    out += "    }\n  ]\n}\n";
    return out;
}

}  // namespace nolva::cli
