/*
 * nolva_render.h - database map rendering and library identity.
 *
 * A caller describes a database as a graph (tables with columns, grouped by
 * schema, and foreign keys between tables), runs one of two layouts and gets
 * one self-contained SVG map, written to a stdio stream or returned as a heap
 * buffer.
 *
 *     nolva_render_ctx ctx;
 *     nolva_render_init(&ctx, NULL);              // defaults
 *     nolva_render_add_node(&ctx, &table);        // every table first
 *     nolva_render_add_edge(&ctx, &foreign_key);  // then every foreign key
 *     nolva_render_compute_layout(&ctx);          // or ..._layout_force
 *     nolva_render_svg(&ctx, stdout);
 *     nolva_render_dispose(&ctx);
 *
 * Ownership: every string a node, column, edge or schema holds is the
 * context's own heap copy, freed by nolva_render_dispose. The strings of the
 * options record are borrowed: the caller keeps them valid until dispose.
 * The node, edge and schema arrays are the context's too: read them freely
 * between calls, but never replace, resize or free them (the context keeps
 * its lookup index in the node array's allocation).
 *
 * Failures: every failing operation sets the context's sticky error slot
 * (has_error, error_message) and returns -1, 0, false or NULL. Nothing
 * aborts, prints or throws. A context is used by one thread at a time.
 */
#ifndef NOLVA_RENDER_H
#define NOLVA_RENDER_H

#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>

#ifndef NOLVA_API
#define NOLVA_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Settings of one context; sanitised by nolva_render_init. */
typedef struct nolva_render_options {
    uint32_t width;                   /* canvas width, 0 -> 512 */
    uint32_t height;                  /* canvas height, 0 -> 512 */
    const char *profile;              /* kept, never interpreted; NULL -> "network" */
    double min_node_radius;           /* <= 0 -> 8 */
    double max_node_radius;           /* below min_node_radius -> 32 */
    int64_t reference_rows;           /* rows mapped to max_node_radius; <= 0 -> 1000000 */
    bool emit_data_attributes;        /* data-* attributes on edges and nodes */
    bool emit_titles;                 /* <title> tooltips */
    bool show_columns;                /* column orbits around each node */
    bool show_schema_rings;           /* spread schemas apart, draw their rings */
    double macro_ring_opacity;        /* < 0 -> 0.32 */
    const char *macro_ring_dasharray; /* NULL -> "" (solid) */
    double orbit_radius;              /* <= 0 -> 450 */
    double schema_radius;             /* <= 0 -> 180 */
    const char *schema_label_font;    /* NULL -> "11px monospace" */
    const char *hash_font;            /* NULL -> "9px monospace" */
    const char *core_label;           /* NULL -> "database" */
    const char *core_sublabel;        /* NULL -> "nolva core" */
} nolva_render_options;

/* One column of a table. */
typedef struct nolva_render_column {
    char *name;             /* may be NULL */
    char *type;             /* SQL type text; may be NULL */
    bool is_primary_key;
    bool is_foreign_key;
    bool nullable;
    int64_t distinct_count; /* negative: unknown */
    double null_fraction;   /* negative: unknown */
} nolva_render_column;

/* A table: the caller's description for add_node and the stored record. */
typedef struct nolva_render_node {
    char *id;                      /* required; unique key edges refer to */
    char *name;                    /* display name; NULL -> copy of id */
    char *schema;                  /* required */
    char *comment;                 /* may be NULL */
    int32_t kind;                  /* 0 table, 1 view, 2 materialized view, 3 foreign table */
    int64_t row_estimate;          /* <= 0: no size information */
    int64_t size_bytes;            /* negative: unknown */
    nolva_render_column *columns;  /* deep-copied on add */
    uint32_t column_count;
    uint32_t fk_count;
    uint32_t index_count;
    int32_t schema_index;          /* set by add_node */
    double x, y;                   /* centre; written by the layouts */
    double radius;                 /* <= 0: computed by the layout */
} nolva_render_node;

/* A foreign key: the caller's description for add_edge and the stored record. */
typedef struct nolva_render_edge {
    char *from_id;       /* required: id of the referencing table */
    char *to_id;         /* required: id of the referenced table */
    char *from_column;   /* may be NULL */
    char *to_column;     /* may be NULL */
    char *on_delete;     /* may be NULL */
    int32_t inferred;    /* 0 declared, otherwise inferred */
    int32_t from_index;  /* set by add_edge: node index or -1 */
    int32_t to_index;    /* set by add_edge: node index or -1 */
} nolva_render_edge;

/* A schema, registered by the first node that names it. */
typedef struct nolva_render_schema {
    char *name;
    uint32_t *member_indices; /* node indices, in order of addition */
    uint32_t member_count;
    double cx, cy;            /* ring centre; written by the layouts */
    double ring_radius;       /* written by the layouts */
} nolva_render_schema;

/* The render context; storage is the caller's. */
typedef struct nolva_render_ctx {
    nolva_render_options options;

    nolva_render_node *nodes;
    uint32_t node_count;
    uint32_t node_capacity;

    nolva_render_edge *edges;
    uint32_t edge_count;
    uint32_t edge_capacity;

    nolva_render_schema *schemas;
    uint32_t schema_count;
    uint32_t schema_capacity;

    bool has_error;           /* sticky: cleared only by init and dispose */
    char error_message[256];  /* most recent failure, NUL-terminated */
} nolva_render_ctx;

/* Context lifecycle and graph. */
NOLVA_API void nolva_render_init(nolva_render_ctx *ctx, const nolva_render_options *options);
NOLVA_API void nolva_render_dispose(nolva_render_ctx *ctx);
NOLVA_API int32_t nolva_render_add_node(nolva_render_ctx *ctx, const nolva_render_node *node);
NOLVA_API int nolva_render_add_edge(nolva_render_ctx *ctx, const nolva_render_edge *edge);

/* Layouts. */
NOLVA_API void nolva_render_compute_layout(nolva_render_ctx *ctx);
NOLVA_API void nolva_render_compute_layout_force(nolva_render_ctx *ctx, uint32_t iterations,
                                                 double initial_temperature, double cooling);

/* SVG output: the whole map as one well-formed document. Caller text is
 * escaped; ill-formed UTF-8 and characters XML cannot hold are written as
 * U+FFFD. Numbers use '.' whatever the process locale.
 *
 * nolva_render_svg writes to `stream` (neither flushed nor closed). False
 * for a null argument (nothing written), or when an earlier operation on
 * the context failed (the document is still written in full).
 *
 * nolva_render_svg_to_buffer returns the same bytes plus a NUL in a heap
 * buffer that the caller releases with nolva_render_free_buffer; its length
 * goes to *out_len (may be NULL). NULL for a null ctx, after an earlier
 * failure (whose message stays), or with "failed to allocate svg buffer". */
NOLVA_API bool nolva_render_svg(const nolva_render_ctx *ctx, FILE *stream);
NOLVA_API char *nolva_render_svg_to_buffer(nolva_render_ctx *ctx, uint64_t *out_len);
NOLVA_API void nolva_render_free_buffer(char *buffer);

/* Library identity: all three return the same static text. */
NOLVA_API const char *nolva_render_version(void);
NOLVA_API const char *nolva_ravuzo_abi_version(void);
NOLVA_API const char *nolva_ravuzo_ping(void);

#ifdef __cplusplus
}
#endif

#endif /* NOLVA_RENDER_H */
