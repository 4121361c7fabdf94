// The map as one heap buffer: the writer renders straight into memory, so
// no temporary file or disk is involved.
#include <cstdlib>

#include "svg_writer.h"

extern "C" char *nolva_render_svg_to_buffer(nolva_render_ctx *ctx, uint64_t *out_len) {
    if (ctx == nullptr) return nullptr;
    // The stream writer would complete the document and then report the
    // earlier failure; nothing of it would be handed out, so skip the work.
    // The earlier message stays in the error slot.
    if (ctx->has_error) return nullptr;
    nr_out out;
    nr_emit_document(ctx, out);
    char *buffer = out.take(out_len);
    if (buffer == nullptr) nr_fail(ctx, "failed to allocate svg buffer");
    return buffer;
}

extern "C" void nolva_render_free_buffer(char *buffer) { std::free(buffer); }
