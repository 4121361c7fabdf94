// Allocation failure across whole scenarios: every allocation of the
// scenario fails in turn, until one run needs no more. Each run must end in
// the documented outcome with no crash and no leak (the sanitizer and
// valgrind runs check the leaks), and the record must stay disposable and
// reusable afterwards.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include "nolva_render.h"
#include "qel_diagnostic.h"
#include "qel_sigil.h"
#include "support/failalloc.h"
#include "support/test_util.h"

namespace {

char *s(const char *text) { return const_cast<char *>(text); }

bool well_formed(const char *svg, size_t len) {
    xmlDocPtr doc = xmlReadMemory(svg, static_cast<int>(len), "map.svg", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr) return false;
    xmlFreeDoc(doc);
    return true;
}

struct RenderRun {
    bool has_error = false;
    std::string message;
    bool got_buffer = false;
    bool buffer_ok = false;
};

// A small map: two schemas, columns, edges, the force layout (which runs the
// ring layout first), SVG into memory.
RenderRun render_scenario(nolva_render_ctx *ctx) {
    RenderRun run;
    nolva_render_init(ctx, nullptr);
    nolva_render_column cols[3] = {};
    cols[0].name = s("id");
    cols[0].type = s("integer");
    cols[0].is_primary_key = true;
    cols[1].name = s("customer_id");
    cols[1].type = s("integer");
    cols[1].is_foreign_key = true;
    cols[2].name = s("note_with_a_long_name");
    cols[2].nullable = true;
    const char *ids[] = {"app.customers", "app.orders", "billing.invoices", "billing.lines",
                         "app.items", "app.notes", "billing.refunds"};
    for (const char *id : ids) {
        nolva_render_node n{};
        n.id = s(id);
        n.schema = s(std::strncmp(id, "app", 3) == 0 ? "app" : "billing");
        n.comment = s("a comment & more");
        n.row_estimate = 1234;
        n.size_bytes = 8192;
        n.columns = cols;
        n.column_count = 3;
        nolva_render_add_node(ctx, &n);
    }
    const char *edges[][2] = {{"app.orders", "app.customers"},
                              {"billing.invoices", "app.orders"},
                              {"billing.lines", "billing.invoices"},
                              {"app.items", "nowhere"}};
    for (const auto &e : edges) {
        nolva_render_edge edge{};
        edge.from_id = s(e[0]);
        edge.to_id = s(e[1]);
        edge.from_column = s("customer_id");
        edge.on_delete = s("CASCADE");
        nolva_render_add_edge(ctx, &edge);
    }
    nolva_render_compute_layout_force(ctx, 5, 0, 0);
    uint64_t len = 0;
    char *svg = nolva_render_svg_to_buffer(ctx, &len);
    run.has_error = ctx->has_error;
    run.message = ctx->error_message;
    run.got_buffer = svg != nullptr;
    if (svg != nullptr) {
        run.buffer_ok = std::strlen(svg) == len && well_formed(svg, len);
        nolva_render_free_buffer(svg);
    }
    return run;
}

TEST(AllocInjection, RenderPipeline) {
    const std::set<std::string> documented = {
        "OOM: nodes", "OOM: columns", "schema registration failed", "OOM: edges",
        "force layout: displacement allocation failed", "failed to allocate svg buffer"};
    const unsigned long runs = failalloc::for_each_failure([&](unsigned long k) {
        nolva_render_ctx ctx;
        RenderRun run = render_scenario(&ctx);
        const bool hit = failalloc::disarm();
        SCOPED_TRACE("failing allocation " + std::to_string(k));
        if (run.has_error) {
            EXPECT_TRUE(documented.count(run.message)) << run.message;
            EXPECT_FALSE(run.got_buffer);
        } else {
            // A failed string copy is no failure: the map still comes out whole.
            EXPECT_TRUE(run.got_buffer);
            EXPECT_TRUE(run.buffer_ok);
        }
        nolva_render_dispose(&ctx);
        nolva_render_dispose(&ctx);
        // The same storage serves a clean run afterwards.
        RenderRun again = render_scenario(&ctx);
        EXPECT_FALSE(again.has_error) << again.message;
        EXPECT_TRUE(again.got_buffer && again.buffer_ok);
        nolva_render_dispose(&ctx);
        return hit;
    });
    EXPECT_GT(runs, 20u);
}

TEST(AllocInjection, StreamWriterStaysWellFormedWhatever) {
    // Every allocation from the k-th on fails, while the graph is built and
    // while the map is written: whatever was stored, the stream writer must
    // still produce a complete, well-formed document.
    for (unsigned long k = 1; k <= 80; ++k) {
        nolva_render_ctx ctx;
        char *buf = nullptr;
        size_t len = 0;
        FILE *mem = open_memstream(&buf, &len);
        ASSERT_NE(mem, nullptr);
        failalloc::fail_from(k);
        render_scenario(&ctx);
        nolva_render_svg(&ctx, mem);
        failalloc::disarm();
        std::fclose(mem);
        EXPECT_TRUE(well_formed(buf, len)) << "failing from allocation " << k;
        EXPECT_NE(std::string(buf, len).find("</svg>"), std::string::npos);
        std::free(buf);
        nolva_render_dispose(&ctx);
    }
}

TEST(AllocInjection, SigilParseAndValidate) {
    const std::string text =
        "format = qel.sigil.v1\nravuzo_scope = local\nsemantic_hash = 0123456789abcdef\n"
        "ravuzo_style = old\nunknown_top = 1\nnot a pair\n"
        "[web_routes]\nroute_count = 3\nweb_topology_hash = 0123456789abcdef\n"
        "[web_route.1]\nroute_id = a\nmethod = GET\npath = /a\nhandler = h\nmodule = m\n"
        "[web_route.2]\nroute_id = a\nmethod = TRACEY\n"
        "[analysis_summary]\nk = v\nk = again\n";
    testutil::TempFile file(text, "doc.sigil");
    for (uint32_t mode : {0u, 1u}) {
        const unsigned long runs = failalloc::for_each_failure([&](unsigned long k) {
            qel_sigil_document doc;
            qel_sigil_parse_file(file.path().c_str(), mode, &doc);
            qel_sigil_validate(&doc, mode);
            const bool hit = failalloc::disarm();
            SCOPED_TRACE("mode " + std::to_string(mode) + ", failing allocation " +
                         std::to_string(k));
            EXPECT_LE(doc.diagnostics.count, doc.diagnostics.capacity);
            EXPECT_LE(doc.entries.count, doc.entries.capacity);
            if (!hit) {
                EXPECT_TRUE(qel_sigil_document_has_errors(&doc));  // the file has errors
            }
            qel_sigil_document_dispose(&doc);
            qel_sigil_document_dispose(&doc);
            // The record is reusable after a failure.
            qel_sigil_parse_file(file.path().c_str(), mode, &doc);
            EXPECT_GT(doc.entries.count, 10u);
            qel_sigil_document_dispose(&doc);
            return hit;
        });
        EXPECT_GT(runs, 30u);
    }
}

TEST(AllocInjection, DiagnosticWithSnippet) {
    testutil::TempFile source("fn main() {\n    let x = 1\n}\n", "m.q");
    qel_diagnostic_set_colors(false);
    FILE *const saved = stderr;
    const unsigned long runs = failalloc::for_each_failure([&](unsigned long) {
        char *out = nullptr;
        size_t len = 0;
        FILE *mem = open_memstream(&out, &len);
        if (mem == nullptr) return false;
        stderr = mem;
        qel_error_at_location_with_suggestion(QEL_ERR_SYNTAX, source.path().c_str(), 2, 9,
                                              "expected ';'", "add ';'");
        char *line = qel_read_source_line(source.path().c_str(), 2);
        stderr = saved;
        const bool hit = failalloc::disarm();
        std::fclose(mem);
        // The header is always printed; the snippet only when the line could
        // be read.
        EXPECT_NE(std::string(out, len).find("expected ';'"), std::string::npos);
        if (line != nullptr) {
            EXPECT_STREQ(line, "    let x = 1");
        }
        std::free(line);
        std::free(out);
        return hit;
    });
    stderr = saved;
    EXPECT_GE(runs, 1u);
}

}  // namespace
