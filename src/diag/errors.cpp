// Error codes and the error-level reporting functions that print a code's
// text in brackets after the message.
#include <cstdarg>
#include <cstdio>

#include "diag_internal.h"
#include "qel_diagnostic.h"

namespace {

// The bracketed text of a report: none for success, the code's text otherwise.
const char *code_text_for(uint32_t code) noexcept {
    return code == QEL_SUCCESS ? nullptr : qel_error_string(code);
}

}  // namespace

using nolva::diag::kUnknownError;
using nolva::diag::qd_emit_fields;
using nolva::diag::qd_or;

extern "C" {

NOLVA_API const char *qel_error_string(uint32_t code) {
    switch (code) {
    case QEL_SUCCESS: return "Success";
    case QEL_ERR_INVALID_ARGUMENT: return "Invalid argument";
    case QEL_ERR_CONTRACT_VIOLATION: return "Contract violation";
    case QEL_ERR_MISSING_ARGUMENT: return "Missing required argument";
    case QEL_ERR_UNKNOWN_COMMAND: return "Unknown command";
    case QEL_ERR_FILE_NOT_FOUND: return "File not found";
    case QEL_ERR_FILE_READ: return "Error reading file";
    case QEL_ERR_FILE_WRITE: return "Error writing file";
    case QEL_ERR_LEXICAL: return "Lexical error";
    case QEL_ERR_SYNTAX: return "Syntax error";
    case QEL_ERR_SEMANTIC: return "Semantic error";
    case QEL_ERR_CODEGEN: return "Code generation error";
    case QEL_ERR_INTERNAL: return "Internal compiler error";
    case QEL_ERR_NOT_IMPLEMENTED: return "Feature not yet implemented";
    case QEL_ERR_OUT_OF_MEMORY: return "Out of memory";
    default: return "Unknown error";
    }
}

NOLVA_API void qel_error_print(uint32_t code, const char *message) {
    qd_emit_fields(QEL_DIAG_ERROR, qd_or(message, kUnknownError), nullptr, 0, 0, nullptr,
                   code_text_for(code));
}

NOLVA_API void qel_error_printf(uint32_t code, const char *format, ...) {
    // A missing format, or one the C library cannot format, is reported like
    // a missing message rather than printing an undefined buffer.
    const char *message = nullptr;
    char buffer[2048];
    if (format != nullptr) {
        va_list args;
        va_start(args, format);
        const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        if (written >= 0) message = buffer;
    }
    qel_error_print(code, message);
}

NOLVA_API void qel_error_at_location_with_suggestion(uint32_t code, const char *file, uint32_t line,
                                                     uint32_t column, const char *message,
                                                     const char *suggestion) {
    qd_emit_fields(QEL_DIAG_ERROR, qd_or(message, kUnknownError), file, line, column, suggestion,
                   code_text_for(code));
}

NOLVA_API void qel_error_at_location(uint32_t code, const char *file, uint32_t line,
                                     uint32_t column, const char *message) {
    qel_error_at_location_with_suggestion(code, file, line, column, message, nullptr);
}

}  // extern "C"
