// Error codes and the error-reporting functions.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "capture.h"
#include "qel_diagnostic.h"
#include "support/test_util.h"

namespace {

using diagtest::run_piped;

// Each constant's number is checked as well as its text, so renumbering a code fails here. The
// codes fall into groups: 0 to 4, 20 to 22, then 40, 50, 60 and 70, then 100 to 102.
TEST(ErrorString, EveryKnownCode) {
    const struct {
        uint32_t code;
        const char *text;
    } known[] = {
        {QEL_SUCCESS, "Success"},
        {QEL_ERR_INVALID_ARGUMENT, "Invalid argument"},
        {QEL_ERR_CONTRACT_VIOLATION, "Contract violation"},
        {QEL_ERR_MISSING_ARGUMENT, "Missing required argument"},
        {QEL_ERR_UNKNOWN_COMMAND, "Unknown command"},
        {QEL_ERR_FILE_NOT_FOUND, "File not found"},
        {QEL_ERR_FILE_READ, "Error reading file"},
        {QEL_ERR_FILE_WRITE, "Error writing file"},
        {QEL_ERR_LEXICAL, "Lexical error"},
        {QEL_ERR_SYNTAX, "Syntax error"},
        {QEL_ERR_SEMANTIC, "Semantic error"},
        {QEL_ERR_CODEGEN, "Code generation error"},
        {QEL_ERR_INTERNAL, "Internal compiler error"},
        {QEL_ERR_NOT_IMPLEMENTED, "Feature not yet implemented"},
        {QEL_ERR_OUT_OF_MEMORY, "Out of memory"},
    };
    const uint32_t numbers[] = {0, 1, 2, 3, 4, 20, 21, 22, 40, 50, 60, 70, 100, 101, 102};
    // This keeps the index loop below from reading past either array when only one of the lists
    // grows.
    ASSERT_EQ(std::size(known), std::size(numbers));
    for (size_t i = 0; i < std::size(known); ++i) {
        EXPECT_EQ(known[i].code, numbers[i]);
        EXPECT_STREQ(qel_error_string(known[i].code), known[i].text) << known[i].code;
    }
}

// ASSERT stops at the first mismatch, so a broken mapping reports one failure instead of hundreds
// across the range 0 to 1000.
TEST(ErrorString, EveryOtherCodeIsUnknown) {
    const uint32_t known[] = {0, 1, 2, 3, 4, 20, 21, 22, 40, 50, 60, 70, 100, 101, 102};
    for (uint32_t code = 0; code <= 1000; ++code) {
        if (std::find(std::begin(known), std::end(known), code) != std::end(known)) continue;
        ASSERT_STREQ(qel_error_string(code), "Unknown error") << code;
    }
    for (uint32_t code : {103u, 65535u, 0x80000000u, UINT32_MAX}) {
        EXPECT_STREQ(qel_error_string(code), "Unknown error") << code;
    }
}

// Error codes add " [text]" to the message, except QEL_SUCCESS, which adds nothing. Unknown codes
// such as 7 get "[Unknown error]". A null message or format becomes "unknown error". A position is
// printed only with a file and a nonzero line. An empty or null suggestion adds no lines.
TEST(ErrorReport, Examples) {
    auto got = run_piped([] {
        qel_diagnostic_set_colors(false);
        qel_error_print(QEL_ERR_FILE_NOT_FOUND, "cannot open input");
        qel_error_print(QEL_SUCCESS, nullptr);
        qel_error_print(7, "odd code");
        qel_error_print(UINT32_MAX, nullptr);
        qel_error_printf(QEL_ERR_SYNTAX, "expected %s", "')'");
        qel_error_printf(QEL_SUCCESS, "%d%%", 42);
        qel_error_printf(QEL_ERR_INTERNAL, nullptr);
        qel_error_at_location(QEL_ERR_SEMANTIC, "/nonexistent-dir/m.q", 3, 7, "type mismatch");
        qel_error_at_location(QEL_ERR_SEMANTIC, "/nonexistent-dir/m.q", 0, 7, "no line");
        qel_error_at_location(QEL_ERR_LEXICAL, nullptr, 3, 7, nullptr);
        qel_error_at_location_with_suggestion(QEL_ERR_SYNTAX, nullptr, 0, 0, "s", "add ';'");
        qel_error_at_location_with_suggestion(QEL_ERR_SYNTAX, nullptr, 0, 0, "empty", "");
        qel_error_at_location_with_suggestion(QEL_SUCCESS, nullptr, 0, 0, "null", nullptr);
    });
    EXPECT_TRUE(got.exited_cleanly);
    EXPECT_EQ(got.err,
              "qel: error: cannot open input [File not found]\n"
              "qel: error: unknown error\n"
              "qel: error: odd code [Unknown error]\n"
              "qel: error: unknown error [Unknown error]\n"
              "qel: error: expected ')' [Syntax error]\n"
              "qel: error: 42%\n"
              "qel: error: unknown error [Internal compiler error]\n"
              "qel: /nonexistent-dir/m.q:3:7: error: type mismatch [Semantic error]\n"
              "qel: error: no line [Semantic error]\n"
              "qel: error: unknown error [Lexical error]\n"
              "qel: error: s [Syntax error]\n"
              "   = suggestion: add ';'\n"
              "   = hint: add ';'\n"
              "qel: error: empty [Syntax error]\n"
              "qel: error: null\n");
}

TEST(ErrorReport, ColouredErrorWithCode) {
    auto got = run_piped([] { qel_error_print(QEL_ERR_SYNTAX, "bad"); }, {{"QEL_FORCE_COLOR", "1"}});
    EXPECT_EQ(got.err, "qel: \x1b[31m\x1b[1merror\x1b[0m: bad [Syntax error]\n");
}

// The target is the file's third line. Counting bytes, column 13 of "let s = \"x\" + 1" is the
// "+", which the caret marks under the gutter bar.
TEST(ErrorReport, LocationWithSnippetAndSuggestion) {
    testutil::TempFile file("a\nb\nlet s = \"x\" + 1\n", "m.q");
    const std::string p = file.path();
    auto got = run_piped([&] {
        qel_diagnostic_set_colors(false);
        qel_error_at_location_with_suggestion(QEL_ERR_SEMANTIC, p.c_str(), 3, 13, "type mismatch",
                                              "convert with str()");
    });
    EXPECT_EQ(got.err, "qel: " + p + ":3:13: error: type mismatch [Semantic error]\n"
                       "  --> " + p + ":3:13\n"
                       "     |\n"
                       "   3 | let s = \"x\" + 1\n"
                       "     |             ^\n"
                       "   = suggestion: convert with str()\n"
                       "   = hint: convert with str()\n");
}

// A digit every 100 bytes marks the offsets, so a cut at the wrong place shows in the comparison.
// The printf form keeps 2047 bytes of the 3000, while the plain print keeps them all. A formatted
// result of exactly 2047 bytes is kept whole, and one of 2048 bytes loses its final "!".
TEST(ErrorReport, FormattedMessageIsCutAt2047Bytes) {
    std::string long_text(3000, 'm');
    for (size_t i = 0; i < long_text.size(); i += 100) long_text[i] = static_cast<char>('0' + i / 100 % 10);
    auto got = run_piped([&] {
        qel_diagnostic_set_colors(false);
        qel_error_printf(QEL_ERR_SYNTAX, "%s", long_text.c_str());
        qel_error_print(QEL_ERR_SYNTAX, long_text.c_str());
        qel_error_printf(0, "%s", std::string(2047, 'k').c_str());
        qel_error_printf(0, "%s!", std::string(2047, 'k').c_str());
    });
    EXPECT_EQ(got.err, "qel: error: " + long_text.substr(0, 2047) + " [Syntax error]\n" +
                           "qel: error: " + long_text + " [Syntax error]\n" +
                           "qel: error: " + std::string(2047, 'k') + "\n" +
                           "qel: error: " + std::string(2047, 'k') + "\n");
}

}  // namespace
