// Reading one line of a source file.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qel_diagnostic.h"
#include "support/failalloc.h"
#include "support/test_util.h"

namespace {

using testutil::TempFile;

// The line as an optional string; the buffer is freed.
std::optional<std::string> read_line(const std::string &path, uint32_t line) {
    char *text = qel_read_source_line(path.c_str(), line);
    if (text == nullptr) return std::nullopt;
    std::string copy(text);
    std::free(text);
    return copy;
}

// The lines of `contents` as the reader must return them: split at LF, every
// CR removed; the text after the last LF is one more line (empty when the
// contents end with LF).
std::vector<std::string> reference_lines(const std::string &contents) {
    std::vector<std::string> lines(1);
    for (char c : contents) {
        if (c == '\n') {
            lines.emplace_back();
        } else if (c != '\r') {
            lines.back() += c;
        }
    }
    return lines;
}

struct LineCase {
    const char *name;
    std::string contents;
    uint32_t line;
    std::optional<std::string> expected;
};

TEST(SourceLine, LinesOfSmallFiles) {
    const LineCase cases[] = {
        {"first line", "one\ntwo\n", 1, "one"},
        {"second line", "one\ntwo\n", 2, "two"},
        {"after the final LF", "one\ntwo\n", 3, ""},
        {"beyond that", "one\ntwo\n", 4, std::nullopt},
        {"far beyond", "one\ntwo\n", UINT32_MAX, std::nullopt},
        {"last line without LF", "one\ntwo", 2, "two"},
        {"nothing after a last line without LF", "one\ntwo", 3, std::nullopt},
        {"empty file, line 1", "", 1, ""},
        {"empty file, line 2", "", 2, std::nullopt},
        {"CR LF", "a\r\nb\r\n", 1, "a"},
        {"CR anywhere", "\rx\r\ry\r\n", 1, "xy"},
        {"only CRs", "\r\r\r", 1, ""},
        {"empty lines", "\n\n\nx\n", 4, "x"},
        {"empty middle line", "\n\n\nx\n", 2, ""},
        {"bytes kept as they are", "\t\xc3\xa9\x01 \xff\n", 1, "\t\xc3\xa9\x01 \xff"},
    };
    for (const auto &c : cases) {
        TempFile file(c.contents);
        EXPECT_EQ(read_line(file.path(), c.line), c.expected) << c.name;
    }
}

TEST(SourceLine, NoPathNoLineNoFile) {
    TempFile file("text\n");
    EXPECT_EQ(qel_read_source_line(nullptr, 1), nullptr);
    EXPECT_EQ(qel_read_source_line(file.path().c_str(), 0), nullptr);
    EXPECT_EQ(qel_read_source_line((file.path() + ".missing").c_str(), 1), nullptr);
    EXPECT_EQ(qel_read_source_line("", 1), nullptr);
    // A directory opens but cannot be read: no line rather than an empty one.
    EXPECT_EQ(qel_read_source_line("/", 1), nullptr);
}

TEST(SourceLine, LinesAcrossReadBlocksMatchTheReference) {
    // Line lengths around the buffer's growth steps and the reader's block
    // size, with CRs sprinkled in, including at block edges.
    std::string contents;
    for (size_t length : {0u, 1u, 255u, 256u, 257u, 511u, 512u, 16383u, 16384u, 16385u, 40000u,
                          2u, 70000u}) {
        std::string line(length, 'a');
        for (size_t i = 0; i < length; ++i) line[i] = static_cast<char>('a' + i % 26);
        for (size_t i = 7; i < length; i += 4093) line[i] = '\r';
        contents += line + "\r\n";
    }
    contents += "tail";
    const auto expected = reference_lines(contents);
    TempFile file(contents);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(read_line(file.path(), static_cast<uint32_t>(i + 1)), expected[i]) << "line " << i + 1;
    }
    EXPECT_EQ(read_line(file.path(), static_cast<uint32_t>(expected.size() + 1)), std::nullopt);
}

TEST(SourceLine, BufferGrowsByDoubling) {
    // 255 bytes fit the first 256-byte buffer: one allocation.
    // 256 bytes and more need larger buffers, each line is returned whole.
    for (size_t length : {255u, 256u, 513u, 1u << 20}) {
        const std::string line(length, 'q');
        TempFile file("x\n" + line + "\ny\n");
        failalloc::fail_nth(1000000);
        char *text = qel_read_source_line(file.path().c_str(), 2);
        const unsigned long allocations = failalloc::seen();
        failalloc::disarm();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text), line);
        if (length == 255) {
            EXPECT_EQ(allocations, 1u);
        } else {
            EXPECT_GE(allocations, 2u);
        }
        std::free(text);
    }
}

TEST(SourceLine, OutOfMemoryGivesNull) {
    TempFile file(std::string(5000, 'a') + "\r\n" + std::string(70000, 'b'));
    for (uint32_t line : {1u, 2u}) {
        const unsigned long runs = failalloc::for_each_failure([&](unsigned long) {
            char *text = qel_read_source_line(file.path().c_str(), line);
            const bool hit = failalloc::disarm();
            if (hit) {
                EXPECT_EQ(text, nullptr);
            } else {
                EXPECT_NE(text, nullptr);
            }
            std::free(text);
            return hit;
        });
        EXPECT_GE(runs, 2u) << line;
    }
}

}  // namespace
