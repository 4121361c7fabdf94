/* A small database described through the render API, laid out with the
 * ring layout and written as an SVG map.
 *
 *     nolva_example [out.svg]
 *
 * The map goes to the named file, or to standard output; where each table
 * landed is reported on standard error. */
#include <nolva_render.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char **argv) {
    /* Five tables in two schemas; rows also drive size_bytes below. */
    static const struct { const char *id, *name, *schema; long long rows; } tables[] = {
        {"app.users", "users", "app", 120000},
        {"app.orders", "orders", "app", 2400000},
        {"app.items", "items", "app", 9000},
        {"billing.invoices", "invoices", "billing", 310000},
        {"billing.payments", "payments", "billing", 290000},
    };
    nolva_render_column columns[3];
    /* Zeroing clears every flag not set below; -1 in distinct_count and null_fraction means
       unknown. */
    memset(columns, 0, sizeof columns);
    columns[0].name = "id";
    columns[0].type = "bigint";
    columns[0].is_primary_key = true;
    columns[0].distinct_count = -1;
    columns[0].null_fraction = -1;
    columns[1].name = "owner_id";
    columns[1].type = "bigint";
    columns[1].is_foreign_key = true;
    columns[1].distinct_count = -1;
    columns[1].null_fraction = -1;
    columns[2].name = "created_at";
    columns[2].type = "timestamptz";
    columns[2].nullable = true;
    columns[2].distinct_count = -1;
    columns[2].null_fraction = 0.02;

    nolva_render_ctx ctx;
    nolva_render_init(&ctx, NULL);
    for (size_t i = 0; i < sizeof tables / sizeof tables[0]; ++i) {
        nolva_render_node node;
        memset(&node, 0, sizeof node);
        /* The casts only drop const for the char * fields; the header says add_node keeps its own
           copies of the strings. */
        node.id = (char *)tables[i].id;
        node.name = (char *)tables[i].name;
        node.schema = (char *)tables[i].schema;
        node.row_estimate = tables[i].rows;
        /* Size is a flat 96 bytes per row, e.g. 120000 rows for users gives 11520000. */
        node.size_bytes = tables[i].rows * 96;
        /* All five tables share the same three columns, deep-copied on each add. */
        node.columns = columns;
        node.column_count = 3;
        node.fk_count = 1;
        nolva_render_add_node(&ctx, &node);
    }
    /* One record serves both edges: the second keeps owner_id and id as columns and only clears
       on_delete. */
    nolva_render_edge edge;
    memset(&edge, 0, sizeof edge);
    edge.from_id = "app.orders";
    edge.to_id = "app.users";
    edge.from_column = "owner_id";
    edge.to_column = "id";
    edge.on_delete = "CASCADE";
    /* Tables are added before edges so that add_edge can resolve from_id and to_id to node
       indices. */
    nolva_render_add_edge(&ctx, &edge);
    edge.from_id = "billing.payments";
    edge.to_id = "billing.invoices";
    edge.on_delete = NULL;
    nolva_render_add_edge(&ctx, &edge);

    /* The ring layout fills x, y and radius of each node, reported below. */
    nolva_render_compute_layout(&ctx);
    fprintf(stderr, "canvas %u x %u (library %s)\n", ctx.options.width, ctx.options.height,
            nolva_render_version());
    for (uint32_t i = 0; i < ctx.node_count; ++i) {
        const nolva_render_node *n = &ctx.nodes[i];
        fprintf(stderr, "%-18s at (%7.1f, %7.1f) radius %.2f\n", n->id, n->x, n->y, n->radius);
    }

    FILE *out = stdout;
    if (argc > 1) {
        out = fopen(argv[1], "w");
        if (out == NULL) {
            perror(argv[1]);
            nolva_render_dispose(&ctx);
            return 1;
        }
    }
    int ok = nolva_render_svg(&ctx, out);
    if (out != stdout) {
        /* A failed fclose can lose buffered output, so it counts as failure too. */
        if (fclose(out) != 0) ok = 0;
        if (ok) fprintf(stderr, "map written to %s\n", argv[1]);
    } else if (fflush(out) != 0) {
        ok = 0;
    }
    /* error_message holds the most recent failure recorded on the context. */
    if (!ok) fprintf(stderr, "rendering failed: %s\n", ctx.error_message);
    nolva_render_dispose(&ctx);
    return ok ? 0 : 1;
}
