// Internal declarations shared by the files of the render module.
#ifndef NOLVA_RENDER_INTERNAL_H
#define NOLVA_RENDER_INTERNAL_H

#include "nolva_render.h"

// The one version text returned by the three identity functions.
extern const char nr_version_text[];

// Records a failure in the context's sticky error slot: sets has_error and
// copies `message`, cut at 255 bytes, into error_message.
void nr_fail(nolva_render_ctx *ctx, const char *message) noexcept;

#endif
