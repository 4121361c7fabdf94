/* Drives the render API from C11 through the shared library. */
#include <nolva_render.h>

#include <stdio.h>
#include <string.h>
#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "check.h"

/* The map as a buffer, and the same bytes through a stream. */
static void svg_api(nolva_render_ctx *ctx) {
    /* A buffer and a stream of the same context must agree byte for byte, and the buffer's length
       excludes its terminator. */
    uint64_t length = 0;
    char *svg = nolva_render_svg_to_buffer(ctx, &length);
    CHECK(svg != NULL);
    if (svg == NULL) return;
    CHECK(strlen(svg) == length);
    static const char root[] = "<svg xmlns=\"http://www.w3.org/2000/svg\" ";
    CHECK(strncmp(svg, root, sizeof root - 1) == 0);
    /* The length test keeps svg + length - 7 inside the buffer before the last seven bytes are
       compared. */
    CHECK(length > 7 && strcmp(svg + length - 7, "</svg>\n") == 0);
    CHECK(strstr(svg, "data-fk-from=\"public.orders\" data-fk-to=\"public.users\"") != NULL);
    CHECK(strstr(svg, "data-on-delete=\"CASCADE\"") != NULL);

    FILE *stream = tmpfile();
    CHECK(stream != NULL);
    if (stream != NULL) {
        CHECK(nolva_render_svg(ctx, stream));
        /* After writing, the stream position equals the buffer length. */
        CHECK(ftell(stream) == (long)length);
        rewind(stream);
        uint64_t same = 0;
        int c;
        while ((c = fgetc(stream)) != EOF && same < length && (char)c == svg[same]) ++same;
        CHECK(same == length);
        fclose(stream);
    }
    nolva_render_free_buffer(svg);
    /* Freeing a null buffer must be harmless, and a null context must give null or false instead
       of output. */
    nolva_render_free_buffer(NULL);
    CHECK(nolva_render_svg_to_buffer(NULL, &length) == NULL);
    CHECK(!nolva_render_svg(NULL, stdout));
}

/* One node struct is reused for both tables with only the id changed; add_node returns the new
   node's index, 0 then 1. */
static void render_api(void) {
    nolva_render_ctx ctx;
    nolva_render_init(&ctx, NULL);

    nolva_render_column cols[2];
    memset(cols, 0, sizeof cols);
    cols[0].name = "id";
    cols[0].type = "integer";
    cols[0].is_primary_key = true;
    cols[1].name = "owner_id";
    cols[1].is_foreign_key = true;

    nolva_render_node node;
    memset(&node, 0, sizeof node);
    node.id = "public.users";
    node.schema = "public";
    node.row_estimate = 1000;
    node.columns = cols;
    node.column_count = 2;
    CHECK(nolva_render_add_node(&ctx, &node) == 0);
    node.id = "public.orders";
    CHECK(nolva_render_add_node(&ctx, &node) == 1);

    nolva_render_edge edge;
    memset(&edge, 0, sizeof edge);
    edge.from_id = "public.orders";
    edge.to_id = "public.users";
    edge.on_delete = "CASCADE";
    CHECK(nolva_render_add_edge(&ctx, &edge) == 1);
    /* The edge's text ids must have been resolved to node indexes: orders is 1 and users is 0. */
    CHECK(ctx.edges[0].from_index == 1 && ctx.edges[0].to_index == 0);

    nolva_render_compute_layout(&ctx);
    CHECK(ctx.nodes[1].radius > 19.99 && ctx.nodes[1].radius < 20.01);
    /* Both nodes share the schema "public", so layout makes one schema with two members. */
    CHECK(ctx.schema_count == 1 && ctx.schemas[0].member_count == 2);
    CHECK(!ctx.has_error);

    svg_api(&ctx);

    nolva_render_dispose(&ctx);
    /* Dispose resets the context, leaving no nodes and a null array. */
    CHECK(ctx.node_count == 0 && ctx.nodes == NULL);
}

static void identity_api(void) {
    CHECK(strcmp(nolva_render_version(), "3A.0") == 0);
    /* Compares pointers, not text: both functions must hand back the very pointer
       nolva_render_version returns. */
    CHECK(nolva_ravuzo_abi_version() == nolva_render_version());
    CHECK(nolva_ravuzo_ping() == nolva_render_version());
}

/* Start-up code of a fast-math build would have set flush-to-zero and
 * denormals-are-zero for the whole process when the library was loaded. */
static void floating_point_mode_untouched(void) {
#if defined(__x86_64__)
    /* The two MXCSR bits named above; checked before any library call so nothing but loading could
       have set them. */
    const unsigned ftz = 0x8000, daz = 0x0040;
    CHECK((_mm_getcsr() & (ftz | daz)) == 0);
#endif
}

/* Seven tables in two schemas with one foreign key, laid out by force. */
static void force_layout(nolva_render_ctx *ctx) {
    /* Nodes 0 to 2 go in schema a and 3 to 6 in b, with row estimates 0, 100, ..., 600; the cast
       drops const for the id field. */
    static const char *const ids[] = {"a.t0", "a.t1", "a.t2", "b.t3", "b.t4", "b.t5", "b.t6"};
    nolva_render_init(ctx, NULL);
    for (int i = 0; i < 7; ++i) {
        nolva_render_node node;
        memset(&node, 0, sizeof node);
        node.id = (char *)ids[i];
        node.schema = i < 3 ? "a" : "b";
        node.row_estimate = 100 * i;
        CHECK(nolva_render_add_node(ctx, &node) == i);
    }
    nolva_render_edge edge;
    memset(&edge, 0, sizeof edge);
    edge.from_id = "b.t5";
    edge.to_id = "a.t0";
    CHECK(nolva_render_add_edge(ctx, &edge) == 1);
    /* Both contexts in force_layout_api get the same arguments, so their results can be compared
       exactly. */
    nolva_render_compute_layout_force(ctx, 50, 0.5, 0.9);
}

/* Two contexts built alike must give bit-identical positions, compared with memcmp instead of a
   tolerance; every node must lie at least its radius plus 14 inside the 512 by 512 canvas. */
static void force_layout_api(void) {
    nolva_render_ctx one, two;
    force_layout(&one);
    force_layout(&two);
    CHECK(!one.has_error);
    CHECK(one.options.width == 512 && one.options.height == 512);
    for (uint32_t i = 0; i < one.node_count; ++i) {
        const nolva_render_node *n = &one.nodes[i];
        CHECK(n->x >= n->radius + 14 && n->x <= 512 - n->radius - 14);
        CHECK(n->y >= n->radius + 14 && n->y <= 512 - n->radius - 14);
        CHECK(memcmp(&n->x, &two.nodes[i].x, sizeof n->x) == 0);
        CHECK(memcmp(&n->y, &two.nodes[i].y, sizeof n->y) == 0);
    }
    CHECK(one.schemas[0].ring_radius >= 180 && one.schemas[0].ring_radius <= 400);
    /* A null context must be accepted without a crash. */
    nolva_render_compute_layout_force(NULL, 10, 0.5, 0.9);
    nolva_render_dispose(&one);
    nolva_render_dispose(&two);
}

int main(void) {
    floating_point_mode_untouched(); /* first: nothing has run but the loader */
    render_api();
    identity_api();
    force_layout_api();
    if (failures != 0) {
        fprintf(stderr, "%d check(s) failed\n", failures);
        return 1;
    }
    puts("c api render: ok");
    return 0;
}
