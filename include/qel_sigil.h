/*
 * qel_sigil.h - sigil metadata files: document model, parser and contract
 * validation.
 *
 * A sigil file is a sectioned `key = value` text written by the qel
 * toolchain beside its artifacts (format identifier "qel.sigil.v1"). The
 * parser reads one file into a caller-provided document, reports malformed
 * lines as diagnostics and, when the file parsed cleanly, runs the contract
 * validator, which appends its findings behind the parse diagnostics.
 *
 *     qel_sigil_document doc;
 *     bool ok = qel_sigil_parse_file("app.sigil", QEL_SIGIL_MODE_STRICT, &doc);
 *     for (uint64_t i = 0; i < doc.diagnostics.count; ++i) {
 *         const qel_sigil_diag *d = &doc.diagnostics.items[i];
 *         printf("%u:%u %s: %s\n", d->line, d->column,
 *                qel_sigil_diag_kind_str(d->kind), d->message ? d->message : "");
 *     }
 *     qel_sigil_document_dispose(&doc);
 *
 * Modes: the validation mode is stored as given; modes 1 and 4 are strict
 * (contract findings are errors), every other value is lenient (contract
 * findings are warnings, except a few that are always errors).
 *
 * Ownership: every string a document points to is its own heap copy, freed by
 * qel_sigil_document_dispose, which leaves the record zero-filled. Running out
 * of memory never aborts: an element that cannot be stored is dropped and a
 * string that cannot be copied is left NULL; readers treat NULL as absent.
 * A document is used by one thread at a time; the library keeps no state.
 */
#ifndef QEL_SIGIL_H
#define QEL_SIGIL_H

#include <stdbool.h>
#include <stdint.h>

#ifndef NOLVA_API
#define NOLVA_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Two common mode values; any value other than 1 and 4 is lenient. */
#define QEL_SIGIL_MODE_LENIENT 0u
#define QEL_SIGIL_MODE_STRICT 1u

/* Size of a message slot in the validation table, terminator included. */
#define QEL_SIGIL_VALIDATION_MESSAGE_SIZE 256
/* Number of results the validation table holds; later ones are dropped. */
#define QEL_SIGIL_VALIDATION_MAX_RESULTS 128

typedef enum qel_sigil_severity {
    QEL_SIGIL_SEVERITY_WARNING = 0,
    QEL_SIGIL_SEVERITY_ERROR = 1
} qel_sigil_severity;

typedef enum qel_sigil_diag_kind {
    QEL_SIGIL_DIAG_OK = 0,               /* "ok" */
    QEL_SIGIL_DIAG_SYNTAX = 1,           /* "syntax": malformed line */
    QEL_SIGIL_DIAG_TYPE = 2,             /* "type": value of the wrong form or out of agreement */
    QEL_SIGIL_DIAG_MISSING_REQUIRED = 3, /* "missing_required" */
    QEL_SIGIL_DIAG_DUPLICATE_KEY = 4,    /* "duplicate_key" */
    QEL_SIGIL_DIAG_UNKNOWN_FIELD = 5,    /* "unknown_field": unknown top-level key */
    QEL_SIGIL_DIAG_DEPRECATED_FIELD = 6, /* "deprecated_field": "ravuzo_style" */
    QEL_SIGIL_DIAG_SCHEMA_MISMATCH = 7,  /* "schema_mismatch": unsupported format */
    QEL_SIGIL_DIAG_IO = 8                /* "io": the file cannot be read */
} qel_sigil_diag_kind;

/* One diagnostic of a document. */
typedef struct qel_sigil_diag {
    uint32_t severity; /* a qel_sigil_severity */
    uint32_t kind;     /* a qel_sigil_diag_kind */
    uint32_t line;     /* 1-based; 0 when no line is concerned */
    uint32_t column;   /* 1-based; 0 when no column is concerned */
    char *message;     /* at most 255 bytes; NULL if the copy failed */
} qel_sigil_diag;

/* One accepted `key = value` line. */
typedef struct qel_sigil_entry {
    char *section; /* trimmed section name, "" at the top level */
    char *key;     /* trimmed, never empty */
    char *value;   /* trimmed, never empty */
    uint32_t line; /* 1-based line number */
} qel_sigil_entry;

/* One "[web_route.N]" route; each string is NULL until its key is seen. */
typedef struct qel_sigil_web_route {
    char *route_id;
    char *method;
    char *path;
    char *route_name;
    char *handler;
    char *module;
    char *group;
    char *middleware;
    char *path_params;
    char *route_hash;
    char *source_origin;
    uint32_t index; /* N of the section name, modulo 2^32 */
} qel_sigil_web_route;

/* Growable arrays: items is NULL while empty; count <= capacity. */
typedef struct qel_sigil_route_array {
    qel_sigil_web_route *items;
    uint64_t count;
    uint64_t capacity;
} qel_sigil_route_array;

typedef struct qel_sigil_entry_array {
    qel_sigil_entry *items;
    uint64_t count;
    uint64_t capacity;
} qel_sigil_entry_array;

typedef struct qel_sigil_diag_array {
    qel_sigil_diag *items;
    uint64_t count;
    uint64_t capacity;
} qel_sigil_diag_array;

/* The in-memory form of one sigil file. */
typedef struct qel_sigil_document {
    char *source_path;  /* copy of the parsed path */
    uint32_t mode;      /* validation mode given to the parser */
    char *format;       /* top-level "format" */
    char *ravuzo_scope; /* top-level "ravuzo_scope" */
    char *visual_engine; /* top-level "visual_engine", else deprecated "ravuzo_style" */
    char *semantic_hash; /* top-level "semantic_hash" */
    char *system_hash;   /* top-level "system_hash" */
    bool has_analysis_summary;          /* a [analysis_summary] header was seen */
    bool has_diff_fingerprint_context;  /* a [diff_fingerprint_context] header was seen */
    bool has_module_structural_summary; /* a [module_structural_summary] header was seen */
    bool has_compatibility_hints;       /* a [compatibility_hints] header was seen */
    bool has_web_routes;          /* [web_routes] holds at least one entry */
    bool has_manifest_provenance; /* [manifest_provenance] holds at least one entry */
    char *web_topology_hash;      /* [web_routes] web_topology_hash */
    char *manifest_format;        /* [manifest_provenance] manifest_format */
    char *manifest_producer;      /* [manifest_provenance] manifest_producer */
    char *manifest_project;       /* [manifest_provenance] manifest_project */
    uint64_t route_count;      /* [web_routes] route_count; 0 if absent or not decimal */
    uint64_t group_count;      /* [web_routes] group_count; same rule */
    uint64_t middleware_count; /* [web_routes] middleware_count; same rule */
    qel_sigil_route_array routes; /* one per route number, in order of first entry */
    qel_sigil_entry_array entries; /* every accepted line, in file order */
    qel_sigil_diag_array diagnostics; /* parse diagnostics, then validation results */
} qel_sigil_document;

/* One finding of the contract validator. */
typedef struct qel_sigil_validation_result {
    uint32_t severity;
    uint32_t kind;
    uint32_t line;
    uint32_t column;
    char message[QEL_SIGIL_VALIDATION_MESSAGE_SIZE]; /* NUL-terminated, zero-padded */
} qel_sigil_validation_result;

/* The validator's fixed result table; holds no pointers. */
typedef struct qel_sigil_validation_table {
    qel_sigil_validation_result results[QEL_SIGIL_VALIDATION_MAX_RESULTS];
    uint64_t count; /* slots in use, 0 to QEL_SIGIL_VALIDATION_MAX_RESULTS */
} qel_sigil_validation_table;

/* The static name of a diagnostic kind ("ok", "syntax", ...); "unknown" for
 * values above 8. Never NULL. */
NOLVA_API const char *qel_sigil_diag_kind_str(uint32_t kind);

/* Frees everything the document owns and zero-fills it. NULL is ignored;
 * disposing twice is harmless. */
NOLVA_API void qel_sigil_document_dispose(qel_sigil_document *doc);

/* True if doc is NULL or holds a diagnostic of error severity. */
NOLVA_API bool qel_sigil_document_has_errors(const qel_sigil_document *doc);

/* Reads the file at path into doc (overwritten without freeing: dispose a
 * used document first), then validates it with mode when parsing found no
 * error. True when the file was read, parsed and validated without any
 * error. False at once, touching nothing, if path or doc is NULL; in every
 * other case doc must be disposed. */
NOLVA_API bool qel_sigil_parse_file(const char *path, uint32_t mode, qel_sigil_document *doc);

/* Runs every contract rule into table (zeroed first) without allocating and
 * without changing doc. True when the rules ran (the findings are in table);
 * false, touching nothing, if doc or table is NULL. */
NOLVA_API bool qel_sigil_validate_collect(const qel_sigil_document *doc, uint32_t mode,
                                          qel_sigil_validation_table *table);

/* Appends the contract findings for mode to doc's diagnostics. True when the
 * document then holds no error; false if doc is NULL, if it holds an error,
 * or if an error finding could not be stored for lack of memory. */
NOLVA_API bool qel_sigil_validate(qel_sigil_document *doc, uint32_t mode);

#ifdef __cplusplus
}
#endif

#endif
