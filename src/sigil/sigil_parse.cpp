// The sigil file parser: reads a file, turns each line into a section header
// or an entry, captures the top-level values while reading, fills the
// web-route and manifest fields from the stored entries afterwards, and hands
// a cleanly parsed document to the contract validator.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "../common/grow.h"
#include "../common/str.h"
#include "sigil_index.h"
#include "sigil_internal.h"
#include "sigil_read.h"

namespace {

using std::string_view;

struct DocumentField {
    string_view key;
    char *qel_sigil_document::*field;
};

struct CountField {
    string_view key;
    uint64_t qel_sigil_document::*field;
};

struct RouteField {
    string_view key;
    char *qel_sigil_web_route::*field;
};

// Top-level keys captured into the document while reading.
constexpr DocumentField kTopLevelFields[] = {
    {"format", &qel_sigil_document::format},
    {"ravuzo_scope", &qel_sigil_document::ravuzo_scope},
    {"visual_engine", &qel_sigil_document::visual_engine},
    {"semantic_hash", &qel_sigil_document::semantic_hash},
    {"system_hash", &qel_sigil_document::system_hash},
};

constexpr string_view kDeprecatedStyleKey = "ravuzo_style";

constexpr CountField kWebRouteCounts[] = {
    {"route_count", &qel_sigil_document::route_count},
    {"group_count", &qel_sigil_document::group_count},
    {"middleware_count", &qel_sigil_document::middleware_count},
};

constexpr DocumentField kManifestFields[] = {
    {"manifest_format", &qel_sigil_document::manifest_format},
    {"manifest_producer", &qel_sigil_document::manifest_producer},
    {"manifest_project", &qel_sigil_document::manifest_project},
};

constexpr RouteField kRouteFields[] = {
    {"route_id", &qel_sigil_web_route::route_id},
    {"method", &qel_sigil_web_route::method},
    {"path", &qel_sigil_web_route::path},
    {"route_name", &qel_sigil_web_route::route_name},
    {"handler", &qel_sigil_web_route::handler},
    {"module", &qel_sigil_web_route::module},
    {"group", &qel_sigil_web_route::group},
    {"middleware", &qel_sigil_web_route::middleware},
    {"path_params", &qel_sigil_web_route::path_params},
    {"route_hash", &qel_sigil_web_route::route_hash},
    {"source_origin", &qel_sigil_web_route::source_origin},
};

constexpr string_view kWebRoutesSection = "web_routes";
constexpr string_view kManifestSection = "manifest_provenance";
constexpr string_view kRouteSectionPrefix = "web_route.";

template <class Field, size_t N>
const Field *find_field(const Field (&table)[N], string_view key) noexcept {
    for (const Field &f : table) {
        if (f.key == key) return &f;
    }
    return nullptr;
}

// Replaces an owned string with a copy of `value` (null if the copy fails).
void replace_copy(char *&field, string_view value) noexcept {
    std::free(field);
    field = nolva::copy_str(value);
}

// Whether the NUL-terminated `stored` holds exactly the bytes of `text`
// (which holds no NUL).
bool same_text(const char *stored, string_view text) noexcept {
    return stored != nullptr && std::strncmp(stored, text.data(), text.size()) == 0 &&
           stored[text.size()] == '\0';
}

// Formatted texts are cut at 255 bytes; a longer argument is cut beforehand
// so that its length always fits the precision argument.
int cut_length(string_view text) noexcept {
    return static_cast<int>(text.size() < sp_message_size ? text.size() : sp_message_size);
}

// The line loop of one parse: every non-blank, non-comment line becomes a
// section change, an entry or exactly one diagnostic.
class LineParser {
public:
    LineParser(qel_sigil_document *doc, bool strict) noexcept : doc_(doc), strict_(strict) {
        open_section("");
    }

    void run(string_view text) noexcept {
        size_t pos = 0;
        while (pos < text.size() && !out_of_memory_) {
            // Line numbers stop at the largest value instead of wrapping
            // to 0, which would read as "no line".
            if (line_ != UINT32_MAX) ++line_;
            const size_t lf = text.find('\n', pos);
            const size_t end = lf == string_view::npos ? text.size() : lf;
            handle_line(sp_trim(sp_slice(text, pos, end)));
            pos = lf == string_view::npos ? text.size() : lf + 1;
        }
        index_.release();
    }

    bool status() const noexcept { return status_; }
    bool out_of_memory() const noexcept { return out_of_memory_; }

private:
    void handle_line(string_view line) noexcept {
        if (line.empty() || line.front() == '#') return;
        if (line.front() == '[') {
            if (line.size() >= 3 && line.back() == ']') {
                open_section(sp_trim(sp_slice(line, 1, line.size() - 1)));
            } else {
                error(QEL_SIGIL_DIAG_SYNTAX, "invalid section header");
            }
            return;
        }
        const size_t eq = line.find('=');
        if (eq == string_view::npos) {
            error(QEL_SIGIL_DIAG_SYNTAX, "expected key = value");
            return;
        }
        const string_view key = sp_trim(sp_slice(line, 0, eq));
        const string_view value = sp_trim(sp_slice(line, eq + 1, line.size()));
        if (key.empty()) {
            error(QEL_SIGIL_DIAG_SYNTAX, "empty key in key-value pair");
            return;
        }
        if (value.empty()) {
            error(QEL_SIGIL_DIAG_TYPE, "empty value in key-value pair");
            return;
        }
        const uint32_t hash = sp_hash_finish(sp_hash_bytes(key, section_hash_));
        if (is_duplicate(key, hash)) {
            char message[sp_message_size];
            std::snprintf(message, sizeof message, "duplicate key '%.*s' in section [%.*s]",
                          cut_length(key), key.data(), cut_length(section_), section_.data());
            error(QEL_SIGIL_DIAG_DUPLICATE_KEY, message);
            return;
        }
        const bool top_level = section_.empty();
        if (top_level && key != kDeprecatedStyleKey &&
            find_field(kTopLevelFields, key) == nullptr) {
            report_key(strict_ ? QEL_SIGIL_SEVERITY_ERROR : QEL_SIGIL_SEVERITY_WARNING,
                       QEL_SIGIL_DIAG_UNKNOWN_FIELD, "unknown top-level field", key);
        }
        if (key == kDeprecatedStyleKey) {
            report_key(QEL_SIGIL_SEVERITY_WARNING, QEL_SIGIL_DIAG_DEPRECATED_FIELD,
                       "deprecated top-level field", key);
        }
        if (!store(key, value, hash)) return;
        if (top_level) capture_top_level(key, value);
    }

    void open_section(string_view name) noexcept {
        section_ = name;
        // The separator keeps ("ab", "c") and ("a", "bc") apart.
        section_hash_ = sp_hash_bytes("\xff", sp_hash_bytes(name));
        if (name == "analysis_summary") doc_->has_analysis_summary = true;
        if (name == "diff_fingerprint_context") doc_->has_diff_fingerprint_context = true;
        if (name == "module_structural_summary") doc_->has_module_structural_summary = true;
        if (name == "compatibility_hints") doc_->has_compatibility_hints = true;
    }

    void diag(uint32_t severity, uint32_t kind, const char *message) noexcept {
        // An error clears the status even when its diagnostic cannot be
        // stored, so a lost error never passes for success.
        if (severity == QEL_SIGIL_SEVERITY_ERROR) status_ = false;
        sp_push_diag(&doc_->diagnostics, severity, kind, line_, 1, message);
    }

    void error(uint32_t kind, const char *message) noexcept {
        diag(QEL_SIGIL_SEVERITY_ERROR, kind, message);
    }

    // "<what> '<key>'", cut at 255 bytes.
    void report_key(uint32_t severity, uint32_t kind, const char *what, string_view key) noexcept {
        char message[sp_message_size];
        std::snprintf(message, sizeof message, "%s '%.*s'", what, cut_length(key), key.data());
        diag(severity, kind, message);
    }

    bool is_duplicate(string_view key, uint32_t hash) const noexcept {
        const qel_sigil_entry *items = doc_->entries.items;
        auto same = [&](uint64_t i) {
            return same_text(items[i].key, key) && same_text(items[i].section, section_);
        };
        if (index_.usable()) return index_.find(hash, same) >= 0;
        for (uint64_t i = 0; i < doc_->entries.count; ++i) {
            if (same(i)) return true;
        }
        return false;
    }

    // Stores the line as an entry; on lack of memory stops the loop.
    bool store(string_view key, string_view value, uint32_t hash) noexcept {
        qel_sigil_entry_array &entries = doc_->entries;
        if (!nolva::grow_for_one(entries.items, entries.count, entries.capacity,
                                 sp_first_entry_slots)) {
            out_of_memory_ = true;
            return false;
        }
        qel_sigil_entry e{nolva::copy_str(section_), nolva::copy_str(key), nolva::copy_str(value),
                          line_};
        if (e.section == nullptr || e.key == nullptr || e.value == nullptr) {
            std::free(e.section);
            std::free(e.key);
            std::free(e.value);
            out_of_memory_ = true;
            return false;
        }
        entries.items[entries.count] = e;
        index_.insert(hash, entries.count);
        ++entries.count;
        return true;
    }

    void capture_top_level(string_view key, string_view value) noexcept {
        if (key == kDeprecatedStyleKey) {
            // "visual_engine" wins whatever the order of the two keys.
            char *&engine = doc_->visual_engine;
            if (engine == nullptr || engine[0] == '\0') replace_copy(engine, value);
            return;
        }
        if (const DocumentField *f = find_field(kTopLevelFields, key)) {
            replace_copy(doc_->*(f->field), value);
        }
    }

    qel_sigil_document *doc_;
    const bool strict_;
    bool status_ = true;
    bool out_of_memory_ = false;
    uint32_t line_ = 0;
    string_view section_;  // points into the file text
    uint64_t section_hash_ = 0;
    SpIndex index_;  // entries by (section, key)
};

// N of a section name "web_route.N" (N one or more decimal digits, taken
// modulo 2^32); false for any other name.
bool route_number(string_view section, uint32_t *number) noexcept {
    if (!section.starts_with(kRouteSectionPrefix)) return false;
    const string_view digits = sp_slice(section, kRouteSectionPrefix.size(), section.size());
    if (!sp_is_plain_decimal(digits)) return false;
    *number = sp_decimal_value<uint32_t>(digits);
    return true;
}

uint32_t route_hash(uint32_t number) noexcept { return sp_hash_finish(number); }

// Fills the web-route, manifest and route fields from the stored entries.
// Records no diagnostics: the validator judges the values.
class SectionPass {
public:
    explicit SectionPass(qel_sigil_document *doc) noexcept : doc_(doc) {}

    void run() noexcept {
        for (uint64_t i = 0; i < doc_->entries.count; ++i) take(doc_->entries.items[i]);
    }

private:
    void take(const qel_sigil_entry &e) noexcept {
        const string_view section = e.section;
        const string_view key = e.key;
        if (section == kWebRoutesSection) {
            doc_->has_web_routes = true;
            if (const CountField *f = find_field(kWebRouteCounts, key)) {
                if (sp_is_plain_decimal(e.value)) {
                    doc_->*(f->field) = sp_decimal_value<uint64_t>(e.value);
                }
            } else if (key == "web_topology_hash") {
                replace_copy(doc_->web_topology_hash, e.value);
            }
            return;
        }
        if (section == kManifestSection) {
            doc_->has_manifest_provenance = true;
            if (const DocumentField *f = find_field(kManifestFields, key)) {
                replace_copy(doc_->*(f->field), e.value);
            }
            return;
        }
        uint32_t number = 0;
        if (!route_number(section, &number)) return;
        qel_sigil_web_route *route = route_for(number);
        if (route == nullptr) return;
        if (const RouteField *f = find_field(kRouteFields, key)) {
            replace_copy(route->*(f->field), e.value);
        }
    }

    // The route numbered `number`, appended when there is none yet; null
    // when the route array cannot grow.
    qel_sigil_web_route *route_for(uint32_t number) noexcept {
        qel_sigil_route_array &routes = doc_->routes;
        // The entries of one route usually follow each other.
        if (last_ < routes.count && routes.items[last_].index == number) {
            return &routes.items[last_];
        }
        const int64_t found = find_route(number);
        if (found >= 0) {
            last_ = static_cast<uint64_t>(found);
            return &routes.items[last_];
        }
        if (!nolva::grow_for_one(routes.items, routes.count, routes.capacity, sp_first_route_slots,
                                 true)) {
            return nullptr;
        }
        last_ = routes.count++;
        routes.items[last_].index = number;
        index_.insert(route_hash(number), last_);
        return &routes.items[last_];
    }

    int64_t find_route(uint32_t number) const noexcept {
        const qel_sigil_web_route *items = doc_->routes.items;
        if (index_.usable()) {
            return index_.find(route_hash(number),
                               [&](uint64_t i) { return items[i].index == number; });
        }
        for (uint64_t i = 0; i < doc_->routes.count; ++i) {
            if (items[i].index == number) return static_cast<int64_t>(i);
        }
        return -1;
    }

    qel_sigil_document *doc_;
    uint64_t last_ = UINT64_MAX;
    SpIndex index_;  // routes by number
};

void report_unreadable(qel_sigil_document *doc, const char *path, int error) noexcept {
    char reason[128];
    const char *text = strerror_r(error, reason, sizeof reason);
    char message[sp_message_size];
    const string_view shown(path, ::strnlen(path, sp_message_size));
    std::snprintf(message, sizeof message, "could not read sigil metadata file '%.*s': %s",
                  cut_length(shown), shown.data(), text);
    sp_push_diag(&doc->diagnostics, QEL_SIGIL_SEVERITY_ERROR, QEL_SIGIL_DIAG_IO, 0, 0, message);
}

}  // namespace

extern "C" bool qel_sigil_parse_file(const char *path, uint32_t mode, qel_sigil_document *doc) {
    if (path == nullptr || doc == nullptr) return false;
    std::memset(static_cast<void *>(doc), 0, sizeof *doc);
    doc->mode = mode;
    doc->source_path = nolva::copy_str(path);

    char *text = nullptr;
    size_t length = 0;
    int error = 0;
    if (!sp_read_file(path, &text, &length, &error)) {
        report_unreadable(doc, path, error);
        return false;
    }
    bool status = false;
    bool out_of_memory = false;
    {
        LineParser lines(doc, sp_is_strict(mode));
        lines.run(string_view(text, length));
        status = lines.status();
        out_of_memory = lines.out_of_memory();
    }
    // The entries hold their own copies; the text is no longer needed.
    std::free(text);
    SectionPass(doc).run();
    if (!status || out_of_memory) return false;
    return qel_sigil_validate(doc, mode);
}
