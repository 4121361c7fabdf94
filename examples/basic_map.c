/* A small database described through the render API and laid out with the
 * ring layout; prints where each table landed. */
#include <nolva_render.h>
#include <stdio.h>
#include <string.h>

int main(void) {
    static const struct { const char *id, *schema; long long rows; } tables[] = {
        {"app.users", "app", 120000}, {"app.orders", "app", 2400000},
        {"app.items", "app", 9000},   {"billing.invoices", "billing", 310000},
        {"billing.payments", "billing", 290000},
    };
    nolva_render_ctx ctx;
    nolva_render_init(&ctx, NULL);
    for (size_t i = 0; i < sizeof tables / sizeof tables[0]; ++i) {
        nolva_render_node node;
        memset(&node, 0, sizeof node);
        node.id = (char *)tables[i].id;
        node.schema = (char *)tables[i].schema;
        node.row_estimate = tables[i].rows;
        nolva_render_add_node(&ctx, &node);
    }
    nolva_render_edge edge;
    memset(&edge, 0, sizeof edge);
    edge.from_id = "app.orders";
    edge.to_id = "app.users";
    nolva_render_add_edge(&ctx, &edge);

    nolva_render_compute_layout(&ctx);
    printf("canvas %u x %u (library %s)\n", ctx.options.width, ctx.options.height,
           nolva_render_version());
    for (uint32_t i = 0; i < ctx.node_count; ++i) {
        const nolva_render_node *n = &ctx.nodes[i];
        printf("%-18s at (%7.1f, %7.1f) radius %.2f\n", n->id, n->x, n->y, n->radius);
    }
    int ok = !ctx.has_error;
    nolva_render_dispose(&ctx);
    return ok ? 0 : 1;
}
