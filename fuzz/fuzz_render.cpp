// Arbitrary bytes become options, tables, columns and foreign keys (hostile
// strings included); both layouts run, the map is rendered to a buffer and
// must be well-formed XML.
#include <cstdio>
#include <deque>
#include <cstdlib>
#include <string>
#include <vector>

#include <libxml/parser.h>

#include "fuzz_input.h"
#include "nolva_render.h"

namespace {

// Swallows libxml's messages so that only this harness's abort report reaches stderr.
void quiet_xml_errors(void *, const char *, ...) {}

// NONET keeps the parser off the network, HUGE lifts its size limits; on failure the whole
// document is printed before aborting.
void check_well_formed(const char *svg, uint64_t len) {
    xmlDocPtr doc = xmlReadMemory(svg, static_cast<int>(len), "map.svg", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOWARNING);
    if (doc == nullptr) {
        std::fprintf(stderr, "map is not well-formed XML:\n%.*s\n", static_cast<int>(len), svg);
        std::abort();
    }
    xmlFreeDoc(doc);
}

// When the low two bits of a byte are zero (one byte in four) it returns null, otherwise a string
// from the input stored in keep, whose address stays valid because deque push_back does not move
// earlier elements.
const char *opt(std::deque<std::string> &keep, FuzzInput &in) {
    if ((in.u8() & 3) == 0) return nullptr;
    keep.push_back(in.str());
    return keep.back().c_str();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    xmlSetGenericErrorFunc(nullptr, quiet_xml_errors);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Runs the initializer once even under a driver that never calls LLVMFuzzerInitialize.
    static bool init = (LLVMFuzzerInitialize(nullptr, nullptr), true);
    (void)init;
    FuzzInput in(data, size);
    std::deque<std::string> keep;  // growth keeps earlier strings in place

    // The options are always decoded but passed only when flag 0x80 is set, otherwise init takes
    // its defaults.
    nolva_render_options o{};
    const uint8_t flags = in.u8();
    const bool use_options = flags & 0x80;
    // Width and height are a byte times 8, so 0..2040, with 0 meaning the 512 default.
    o.width = in.u8() * 8u;
    o.height = in.u8() * 8u;
    o.emit_data_attributes = flags & 1;
    o.emit_titles = flags & 2;
    o.show_columns = flags & 4;
    o.show_schema_rings = flags & 8;
    // With flag 0x10 the minimum radius is raw bits and may be NaN, infinite or subnormal.
    o.min_node_radius = (flags & 0x10) ? in.f64() : in.small_f64();
    o.max_node_radius = in.small_f64();
    // Subtracting 1000 lets reference_rows go down to -1000 and reach the <= 0 default.
    o.reference_rows = static_cast<int64_t>(in.u32()) - 1000;
    o.macro_ring_opacity = (flags & 0x20) ? in.f64() : in.small_f64() / 100.0;
    o.orbit_radius = in.small_f64() * 4;
    o.schema_radius = in.small_f64() * 2;
    o.profile = opt(keep, in);
    o.macro_ring_dasharray = opt(keep, in);
    o.schema_label_font = opt(keep, in);
    o.hash_font = opt(keep, in);
    o.core_label = opt(keep, in);
    o.core_sublabel = opt(keep, in);

    nolva_render_ctx ctx;
    nolva_render_init(&ctx, use_options ? &o : nullptr);

    const unsigned nodes = in.u8() % 48;
    // One column vector is reused for every table, relying on add_node deep-copying the columns.
    std::vector<nolva_render_column> cols;
    for (unsigned i = 0; i < nodes && !in.empty(); ++i) {
        nolva_render_node n{};
        n.id = const_cast<char *>(opt(keep, in));
        n.name = const_cast<char *>(opt(keep, in));
        n.schema = const_cast<char *>(opt(keep, in));
        n.comment = const_cast<char *>(opt(keep, in));
        n.kind = static_cast<int8_t>(in.u8());
        // A u32 shifted 0..31 bits, minus 5, spans -5 (from 0) to near 2^63, covering the <= 0 "no
        // size" case.
        n.row_estimate = static_cast<int64_t>(static_cast<uint64_t>(in.u32()) << (in.u8() & 31)) - 5;
        n.size_bytes = static_cast<int64_t>(static_cast<uint64_t>(in.u32()) << (in.u8() & 31)) - 5;
        n.fk_count = in.u8();
        n.index_count = in.u8();
        // Radius is either preset from the input or 0 so that the layout computes it.
        n.radius = (in.u8() & 1) ? in.small_f64() : 0;
        n.x = in.small_f64();
        n.y = in.small_f64();
        const unsigned ncols = in.u8() % 8;
        cols.assign(ncols, nolva_render_column{});
        for (auto &c : cols) {
            c.name = const_cast<char *>(opt(keep, in));
            c.type = const_cast<char *>(opt(keep, in));
            const uint8_t b = in.u8();
            c.is_primary_key = b & 1;
            c.is_foreign_key = b & 2;
            c.nullable = b & 4;
            c.distinct_count = static_cast<int64_t>(in.u32()) - 3;
            c.null_fraction = (b & 8) ? in.f64() : in.small_f64() / 100.0;
        }
        n.columns = cols.empty() ? nullptr : cols.data();
        n.column_count = ncols;
        nolva_render_add_node(&ctx, &n);
    }
    const unsigned edges = in.u8() % 96;
    for (unsigned i = 0; i < edges && !in.empty(); ++i) {
        nolva_render_edge e{};
        const uint8_t b = in.u8();
        // Mostly name existing tables, sometimes anything at all.
        if ((b & 1) && ctx.node_count > 0) {
            e.from_id = ctx.nodes[in.u8() % ctx.node_count].id;
            e.to_id = ctx.nodes[in.u8() % ctx.node_count].id;
        } else {
            e.from_id = const_cast<char *>(opt(keep, in));
            e.to_id = const_cast<char *>(opt(keep, in));
        }
        e.from_column = const_cast<char *>(opt(keep, in));
        e.to_column = const_cast<char *>(opt(keep, in));
        e.on_delete = const_cast<char *>(opt(keep, in));
        e.inferred = b >> 6;
        nolva_render_add_edge(&ctx, &e);
    }

    // Bit 0 picks the force layout with layout >> 5 (0..7) iterations and, by bits 1 and 2, raw
    // temperature and cooling; else bit 1 picks the ring layout; else the map is rendered with the
    // input coordinates.
    const uint8_t layout = in.u8();
    if (layout & 1) {
        nolva_render_compute_layout_force(&ctx, layout >> 5, (layout & 2) ? in.f64() : 0,
                                          (layout & 4) ? in.f64() : 0);
    } else if (layout & 2) {
        nolva_render_compute_layout(&ctx);
    }

    uint64_t len = 0;
    char *svg = nolva_render_svg_to_buffer(&ctx, &len);
    if (svg != nullptr) {
        check_well_formed(svg, len);
        nolva_render_free_buffer(svg);
    } else if (!ctx.has_error) {
        std::fprintf(stderr, "no map and no error\n");
        std::abort();
    }
    nolva_render_dispose(&ctx);
    return 0;
}
