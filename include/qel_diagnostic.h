/*
 * qel_diagnostic.h - compiler diagnostics and error codes.
 *
 * Prints compiler-style diagnostics to standard error: a "qel: " header with
 * the source position, a level word (coloured when colour is on), the message
 * and an optional code text in brackets; then, when the source line can be
 * read, that line with a caret under the column; then an optional suggestion.
 *
 *     qel_diagnostic d;
 *     memset(&d, 0, sizeof d);
 *     d.level = QEL_DIAG_ERROR;
 *     d.file = "src/m.q";
 *     d.line = 12;
 *     d.column = 5;
 *     d.message = "unexpected token";
 *     qel_diagnostic_emit(&d);
 *
 * writes (without colour)
 *
 *     qel: src/m.q:12:5: error: unexpected token
 *       --> src/m.q:12:5
 *          |
 *       12 | let x = 1
 *          |     ^
 *
 * Colour: decided once per process and cached. qel_diagnostic_set_colors
 * overrides everything; otherwise a non-empty NO_COLOR turns colour off,
 * then QEL_FORCE_COLOR equal to "1" turns it on, and otherwise colour is on
 * exactly when standard error is a terminal.
 *
 * Control characters in the caller's texts and in the source line never
 * reach the terminal raw: C0 controls other than TAB, and DEL, are written as
 * "\x1b"-style escapes, the UTF-8 encoded C1 controls U+0080 to U+009F as
 * "\u0085"-style escapes, and the caret line widens with them so the caret
 * stays under its character. Every other byte is written as it is.
 *
 * Nothing here fails visibly: a diagnostic without a message prints nothing,
 * an unreadable source line drops the snippet, write errors are ignored.
 * The library keeps no reference to any string passed in. The colour
 * decision is a process-wide value without locking; emit diagnostics from
 * one thread at a time.
 */
#ifndef QEL_DIAGNOSTIC_H
#define QEL_DIAGNOSTIC_H

#include <stdbool.h>
#include <stdint.h>

#ifndef NOLVA_API
#define NOLVA_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Severity of a diagnostic; the value stored in qel_diagnostic.level. */
typedef enum qel_diagnostic_level {
    QEL_DIAG_ERROR = 0,   /* "error", red */
    QEL_DIAG_WARNING = 1, /* "warning", yellow */
    QEL_DIAG_NOTE = 2,    /* "note", cyan */
    QEL_DIAG_HINT = 3     /* "hint", green; any other value: "diagnostic", no colour */
} qel_diagnostic_level;

/* One diagnostic; every string belongs to the caller and is only read. */
typedef struct qel_diagnostic {
    uint32_t level;         /* a qel_diagnostic_level */
    const char *message;    /* NULL: nothing is printed */
    const char *file;       /* source path, or NULL */
    uint32_t line;          /* 1-based; 0: no position */
    uint32_t column;        /* 1-based; 0 or 1: caret at the start of the line */
    const char *suggestion; /* NULL or "": none */
    const char *code_text;  /* printed as " [text]" after the message; NULL or "": none */
} qel_diagnostic;

/* Fixes the colour decision for every later diagnostic of the process. */
NOLVA_API void qel_diagnostic_set_colors(bool enabled);

/* The colour decision, made on first use and cached. */
NOLVA_API bool qel_diagnostic_colors_enabled(void);

/* "error", "warning", "note", "hint", or "diagnostic" for any other level.
 * Static; never NULL. */
NOLVA_API const char *qel_diagnostic_level_text(uint32_t level);

/* The 1-based line `line` of the file at `path`, without its LF and without
 * any CR, in a malloc'd buffer the caller releases with free(). NULL when
 * `path` is NULL, `line` is 0, the file cannot be read, the file ends before
 * the line begins, or memory runs out. */
NOLVA_API char *qel_read_source_line(const char *path, uint32_t line);

/* Prints the diagnostic to standard error; NULL or a NULL message prints
 * nothing. */
NOLVA_API void qel_diagnostic_emit(const qel_diagnostic *diag);

/* Thin wrappers; a NULL message is replaced by "unknown error" (the error
 * forms), "warning", "note" or "hint". */
NOLVA_API void qel_error(const char *message);
NOLVA_API void qel_error_at(const char *file, uint32_t line, uint32_t column, const char *message);
NOLVA_API void qel_error_with_suggestion(const char *file, uint32_t line, uint32_t column,
                                         const char *message, const char *suggestion);
NOLVA_API void qel_warning(const char *message);
NOLVA_API void qel_note(const char *message);
NOLVA_API void qel_hint(const char *message);

/* Error codes of the toolchain. The numbers are fixed; every number not
 * listed is an unknown code. Functions take the code as uint32_t. */
typedef enum qel_error_code {
    QEL_SUCCESS = 0,
    QEL_ERR_INVALID_ARGUMENT = 1,
    QEL_ERR_CONTRACT_VIOLATION = 2,
    QEL_ERR_MISSING_ARGUMENT = 3,
    QEL_ERR_UNKNOWN_COMMAND = 4,
    QEL_ERR_FILE_NOT_FOUND = 20,
    QEL_ERR_FILE_READ = 21,
    QEL_ERR_FILE_WRITE = 22,
    QEL_ERR_LEXICAL = 40,
    QEL_ERR_SYNTAX = 50,
    QEL_ERR_SEMANTIC = 60,
    QEL_ERR_CODEGEN = 70,
    QEL_ERR_INTERNAL = 100,
    QEL_ERR_NOT_IMPLEMENTED = 101,
    QEL_ERR_OUT_OF_MEMORY = 102
} qel_error_code;

/* The text of a code ("Syntax error"), or "Unknown error" for an unknown
 * code. Static; never NULL. */
NOLVA_API const char *qel_error_string(uint32_t code);

/* Error-level diagnostics carrying the code's text in brackets (none for
 * code 0). A NULL message prints "unknown error". */
NOLVA_API void qel_error_print(uint32_t code, const char *message);

/* As qel_error_print with a printf-style message, cut at 2047 bytes. A NULL
 * format prints "unknown error". */
NOLVA_API void qel_error_printf(uint32_t code, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

NOLVA_API void qel_error_at_location_with_suggestion(uint32_t code, const char *file, uint32_t line,
                                                     uint32_t column, const char *message,
                                                     const char *suggestion);
NOLVA_API void qel_error_at_location(uint32_t code, const char *file, uint32_t line,
                                     uint32_t column, const char *message);

#ifdef __cplusplus
}
#endif

#endif
