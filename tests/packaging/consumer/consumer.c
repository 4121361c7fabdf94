/* A minimal program built against an installed copy of the library. */
#include <nolva_render.h>
#include <stdio.h>
#include <string.h>

/* Exit status 0 only when all three checks in ok hold; any mismatch prints one line to stderr and
   exits with 1. */
int main(void) {
    nolva_render_ctx ctx;
    nolva_render_init(&ctx, NULL);
    nolva_render_node node;
    /* Zeroing leaves every optional node field null or zero, so only id and schema, the two fields
       add_node requires, are set. */
    memset(&node, 0, sizeof node);
    node.id = "public.users";
    node.schema = "public";
    int32_t index = nolva_render_add_node(&ctx, &node);
    nolva_render_compute_layout(&ctx);
    /* The width is read after compute_layout rather than right after init. */
    int ok = index == 0 && ctx.options.width == 1810 && strcmp(nolva_ravuzo_ping(), "3A.0") == 0;
    nolva_render_dispose(&ctx);
    if (!ok) {
        fprintf(stderr, "consumer: unexpected result\n");
        return 1;
    }
    return 0;
}
