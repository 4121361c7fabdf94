// The map as a heap buffer: the same bytes as the stream writer, failures
// through the error slot, and both outputs when memory runs out.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/failalloc.h"
#include "svg_test_util.h"

namespace {

using svgtest::Ctx;

// A map of `tables` tables with twelve columns each in three schemas, a
// ring of foreign keys, and one comment far longer than any internal
// buffer, so the writer grows and flushes many times.
struct BigMap {
    // The constructor builds the whole map and also runs the layout. Every table reuses the same
    // twelve column records.
    Ctx c;
    // 150000 plain characters followed by the three characters that XML must escape.
    std::string long_comment = std::string(150000, 'c') + "<&>";
    explicit BigMap(int tables) {
        std::vector<std::string> ids, names;
        // Ids take the form schemaK.tI, with tables spread over three schemas by i % 3.
        for (int i = 0; i < tables; ++i) ids.push_back("schema" + std::to_string(i % 3) + ".t" + std::to_string(i));
        for (int j = 0; j < 12; ++j) names.push_back("column_number_" + std::to_string(j));
        std::vector<nolva_render_column> cols;
        for (int j = 0; j < 12; ++j) {
            // Column 0 is a primary key, column 1 a foreign key, and columns 6 to 11 are nullable.
            // The two statistics grow with j.
            cols.push_back(svgtest::column(names[j].c_str(), "bigint", j == 0, j == 1, j > 5, j * 10, j * 0.01));
        }
        for (int i = 0; i < tables; ++i) {
            const std::string schema = "schema" + std::to_string(i % 3);
            nolva_render_node n = svgtest::table(ids[i].c_str(), schema.c_str());
            n.columns = cols.data();
            n.column_count = 12;
            n.row_estimate = 1000L * i;
            // The kind cycles through 0 to 4. Only table 1 carries the long comment.
            n.kind = i % 5;
            if (i == 1) n.comment = svgtest::str(long_comment.c_str());
            // add_node returns the new node's index; add_edge returns 1 when it accepts the edge.
            EXPECT_EQ(nolva_render_add_node(c.get(), &n), i);
        }
        for (int i = 0; i < tables; ++i) {
            // Each table points at the next one, and the last wraps to the first, closing the
            // ring.
            nolva_render_edge e = svgtest::fk(ids[i].c_str(), ids[(i + 1) % tables].c_str());
            e.from_column = svgtest::str("column_number_1");
            e.to_column = svgtest::str("column_number_0");
            EXPECT_EQ(nolva_render_add_edge(c.get(), &e), 1);
        }
        nolva_render_compute_layout(c.get());
    }
};

TEST(SvgBuffer, SameBytesAsTheStream) {
    BigMap map(40);
    const std::string streamed = svgtest::render_stream(map.c.get());
    // The long comment is written into both the node's data attribute and its title, which pushes
    // the document past 400000 bytes.
    ASSERT_GT(streamed.size(), 400000u);
    uint64_t length = 0;
    char *buffer = nolva_render_svg_to_buffer(map.c.get(), &length);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(length, streamed.size());
    // strlen equal to the length shows the buffer ends in a NUL and holds no earlier zero byte.
    EXPECT_EQ(std::strlen(buffer), length);
    EXPECT_EQ(std::string(buffer, length), streamed);
    nolva_render_free_buffer(buffer);
    EXPECT_FALSE(map.c->has_error);
    EXPECT_EQ(svgtest::XmlDoc(streamed).errors(), "");

    // The length is optional, and the buffer outlives the context.
    char *again = nolva_render_svg_to_buffer(map.c.get(), nullptr);
    ASSERT_NE(again, nullptr);
    // The context is disposed before the second buffer is read.
    nolva_render_dispose(map.c.get());
    EXPECT_EQ(std::string(again), streamed);
    nolva_render_free_buffer(again);
    // free_buffer accepts a null pointer.
    nolva_render_free_buffer(nullptr);
}

TEST(SvgBuffer, NullContextRecordsNothing) {
    uint64_t length = 77;
    EXPECT_EQ(nolva_render_svg_to_buffer(nullptr, &length), nullptr);
    // On failure the length is left unwritten; 77 serves as a sentinel to detect any write.
    EXPECT_EQ(length, 77u);
}

TEST(SvgBuffer, EarlierFailureYieldsNullAndKeepsItsMessage) {
    Ctx c;
    nolva_render_node n = svgtest::table("t", "s");
    ASSERT_EQ(nolva_render_add_node(c.get(), &n), 0);
    // An edge without a target makes add_edge return 0 and record the context error.
    nolva_render_edge half = svgtest::fk("t", nullptr);
    ASSERT_EQ(nolva_render_add_edge(c.get(), &half), 0);
    uint64_t length = 77;
    EXPECT_EQ(nolva_render_svg_to_buffer(c.get(), &length), nullptr);
    EXPECT_EQ(length, 77u);
    EXPECT_TRUE(c->has_error);
    EXPECT_STREQ(c->error_message, "add_edge: from_id and to_id are required");
    // Still null until the context is initialised again.
    EXPECT_EQ(nolva_render_svg_to_buffer(c.get(), &length), nullptr);
    nolva_render_dispose(c.get());
    // Disposing and initialising again clears the recorded error.
    nolva_render_init(c.get(), nullptr);
    char *buffer = nolva_render_svg_to_buffer(c.get(), &length);
    EXPECT_NE(buffer, nullptr);
    nolva_render_free_buffer(buffer);
}

TEST(SvgBuffer, EveryAllocationFailureIsReportedOrHarmless) {
    BigMap map(12);
    const std::string expected = svgtest::render_stream(map.c.get());
    unsigned long reported = 0;
    const unsigned long runs = failalloc::for_each_failure([&](unsigned long) {
        // The error state is cleared on each run, because an earlier run may have left it set.
        map.c->has_error = false;
        map.c->error_message[0] = '\0';
        uint64_t length = 77;
        char *buffer = nolva_render_svg_to_buffer(map.c.get(), &length);
        // disarm reports whether the armed failure was actually reached; the callback hands that
        // back to for_each_failure.
        const bool hit = failalloc::disarm();
        if (buffer == nullptr) {
            ++reported;
            EXPECT_TRUE(map.c->has_error);
            EXPECT_STREQ(map.c->error_message, "failed to allocate svg buffer");
            EXPECT_EQ(length, 77u);
        } else {
            // Only giving back the unused tail may fail harmlessly.
            EXPECT_EQ(std::string(buffer, length), expected);
            EXPECT_FALSE(map.c->has_error);
        }
        nolva_render_free_buffer(buffer);
        return hit;
    });
    // At least three allocation points were exercised, and at least one failure surfaced as a null
    // result.
    EXPECT_GE(runs, 3u);
    EXPECT_GE(reported, 1u);

    // Nothing at all can be allocated (1), or the buffer cannot grow (2).
    for (unsigned long first_failure : {1ul, 2ul}) {
        map.c->has_error = false;
        map.c->error_message[0] = '\0';
        failalloc::fail_from(first_failure);
        char *buffer = nolva_render_svg_to_buffer(map.c.get(), nullptr);
        failalloc::disarm();
        EXPECT_EQ(buffer, nullptr);
        EXPECT_STREQ(map.c->error_message, "failed to allocate svg buffer");
    }
}

TEST(SvgBuffer, StreamWriterNeedsNoHeap) {
    BigMap map(12);
    const std::string expected = svgtest::render_stream(map.c.get());
    char *bytes = nullptr;
    size_t length = 0;
    FILE *stream = open_memstream(&bytes, &length);
    ASSERT_NE(stream, nullptr);
    // From the first allocation on, every heap allocation fails while the writer runs.
    failalloc::fail_from(1);
    const bool ok = nolva_render_svg(map.c.get(), stream);
    const bool hit = failalloc::disarm();
    // Disarming comes before fclose, so closing the memory stream can still allocate its final
    // buffer.
    std::fclose(stream);
    const std::string written(bytes, length);
    std::free(bytes);
    // An injected failure was reached, yet the writer still succeeded and wrote identical bytes.
    EXPECT_TRUE(hit);
    EXPECT_TRUE(ok);
    EXPECT_EQ(written, expected);
}

}  // namespace
