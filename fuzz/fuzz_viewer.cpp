// Arbitrary bytes as a map for the viewer page: cut into the drawing and
// orbits, the drawing into layers, and indexed. Every cut must join back
// into exactly its input, and the index must be made without reading
// outside the input, whatever the bytes. The same bytes as a packed block
// must be refused or unpacked, never crash.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "viewer/map_index.h"
#include "viewer/map_parts.h"
#include "viewer/packing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string_view svg(reinterpret_cast<const char *>(data), size);
    std::optional<nolva::viewer::MapParts> parts = nolva::viewer::split_map(svg);
    if (parts) {
        if (nolva::viewer::join_map(parts->base, parts->columns) != svg) std::abort();
        std::optional<nolva::viewer::MapLayers> layers = nolva::viewer::split_layers(parts->base);
        if (layers) {
            if (nolva::viewer::join_layers(layers->skeleton, layers->keys_at, layers->keys, layers->tables_at,
                                           layers->tables) != parts->base) {
                std::abort();
            }
            std::optional<std::string> index = nolva::viewer::map_index(*layers);
            if (index && (index->empty() || index->front() != '{' || index->back() != '}')) std::abort();
        }
    }
    std::string packed;
    nolva::viewer::append_packed(packed, svg);
    if (nolva::viewer::unpack(packed) != svg) std::abort();
    (void)nolva::viewer::unpack(svg);
    return 0;
}
