// The diagnostic printer: colour decision, level words, the header line and
// the wrappers for each level. Everything is written to standard error.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "diag_internal.h"
#include "qel_diagnostic.h"

namespace {

// The colour decision, made once per process and cached; the only
// process-wide state of the library. Plain bytes without locking: diagnostics
// come from one thread at a time.
unsigned char g_colors_enabled = 0;
unsigned char g_colors_set = 0;

constexpr const char *kBold = "\x1b[1m";
constexpr const char *kReset = "\x1b[0m";

struct LevelStyle {
    const char *word;
    const char *colour;
};

LevelStyle level_style(uint32_t level) noexcept {
    switch (level) {
    case QEL_DIAG_ERROR: return {"error", "\x1b[31m"};
    case QEL_DIAG_WARNING: return {"warning", "\x1b[33m"};
    case QEL_DIAG_NOTE: return {"note", "\x1b[36m"};
    case QEL_DIAG_HINT: return {"hint", "\x1b[32m"};
    default: return {"diagnostic", ""};
    }
}

bool has_text(const char *text) noexcept { return text != nullptr && text[0] != '\0'; }

}  // namespace

namespace nolva::diag {

void qd_emit_fields(uint32_t level, const char *message, const char *file, uint32_t line,
                    uint32_t column, const char *suggestion, const char *code_text) noexcept {
    const qel_diagnostic diag = {level, message, file, line, column, suggestion, code_text};
    qel_diagnostic_emit(&diag);
}

}  // namespace nolva::diag

using nolva::diag::qd_emit_fields;
using nolva::diag::kUnknownError;
using nolva::diag::qd_or;

extern "C" {

NOLVA_API void qel_diagnostic_set_colors(bool enabled) {
    g_colors_enabled = enabled ? 1 : 0;
    g_colors_set = 1;
}

NOLVA_API bool qel_diagnostic_colors_enabled(void) {
    if (g_colors_set != 0) return g_colors_enabled != 0;
    bool colour;
    if (has_text(std::getenv("NO_COLOR"))) {
        colour = false;
    } else if (const char *force = std::getenv("QEL_FORCE_COLOR");
               force != nullptr && std::strcmp(force, "1") == 0) {
        colour = true;
    } else {
        colour = ::isatty(::fileno(stderr)) != 0;
    }
    g_colors_enabled = colour ? 1 : 0;
    g_colors_set = 1;
    return colour;
}

NOLVA_API const char *qel_diagnostic_level_text(uint32_t level) { return level_style(level).word; }

NOLVA_API void qel_diagnostic_emit(const qel_diagnostic *diag) {
    if (diag == nullptr || diag->message == nullptr) return;
    const bool colour = qel_diagnostic_colors_enabled();
    const LevelStyle style = level_style(diag->level);
    const bool positioned = diag->file != nullptr && diag->line != 0;
    std::FILE *out = stderr;

    // The caller's texts may hold control characters (a hostile file name, a
    // message quoting a broken line); they are written as visible escapes.
    using nolva::diag::qd_write_visible;
    std::fputs("qel: ", out);
    if (positioned) {
        qd_write_visible(out, diag->file);
        std::fprintf(out, ":%u:%u: ", diag->line, diag->column);
    }
    if (colour) {
        std::fprintf(out, "%s%s%s%s: ", style.colour, kBold, style.word, kReset);
    } else {
        std::fprintf(out, "%s: ", style.word);
    }
    qd_write_visible(out, diag->message);
    if (has_text(diag->code_text)) {
        std::fputs(" [", out);
        qd_write_visible(out, diag->code_text);
        std::fputc(']', out);
    }
    std::fputc('\n', out);

    if (positioned) nolva::diag::qd_write_snippet(out, diag->file, diag->line, diag->column);

    if (has_text(diag->suggestion)) {
        // The record has no hint text of its own; the hint repeats the suggestion.
        std::fputs("   = suggestion: ", out);
        qd_write_visible(out, diag->suggestion);
        std::fputs("\n   = hint: ", out);
        qd_write_visible(out, diag->suggestion);
        std::fputc('\n', out);
    }
}

NOLVA_API void qel_error(const char *message) {
    qd_emit_fields(QEL_DIAG_ERROR, qd_or(message, kUnknownError), nullptr, 0, 0, nullptr, nullptr);
}

NOLVA_API void qel_error_at(const char *file, uint32_t line, uint32_t column, const char *message) {
    qd_emit_fields(QEL_DIAG_ERROR, qd_or(message, kUnknownError), file, line, column, nullptr,
                   nullptr);
}

NOLVA_API void qel_error_with_suggestion(const char *file, uint32_t line, uint32_t column,
                                         const char *message, const char *suggestion) {
    qd_emit_fields(QEL_DIAG_ERROR, qd_or(message, kUnknownError), file, line, column, suggestion,
                   nullptr);
}

NOLVA_API void qel_warning(const char *message) {
    qd_emit_fields(QEL_DIAG_WARNING, qd_or(message, "warning"), nullptr, 0, 0, nullptr, nullptr);
}

NOLVA_API void qel_note(const char *message) {
    qd_emit_fields(QEL_DIAG_NOTE, qd_or(message, "note"), nullptr, 0, 0, nullptr, nullptr);
}

NOLVA_API void qel_hint(const char *message) {
    qd_emit_fields(QEL_DIAG_HINT, qd_or(message, "hint"), nullptr, 0, 0, nullptr, nullptr);
}

}  // extern "C"
