// The source snippet and caret under positioned diagnostics. The caret
// line's bar stands in the column of the numbered line's bar, and the caret
// under the character that the column marks.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "capture.h"
#include "qel_diagnostic.h"
#include "support/failalloc.h"
#include "support/test_util.h"

namespace {

using diagtest::run_piped;
using testutil::TempFile;

// What qel_error_at writes for `path`, without colour.
std::string error_at(const std::string &path, uint32_t line, uint32_t column) {
    // With no suggestion or code text, the output is the header, plus the snippet when the line
    // can be read.
    auto got = run_piped([&] {
        qel_diagnostic_set_colors(false);
        qel_error_at(path.c_str(), line, column, "m");
    });
    EXPECT_TRUE(got.exited_cleanly);
    return got.err;
}

// Builds the header alone, e.g. header("m.q", 3, 1) gives "qel: m.q:3:1: error: m\n".
std::string header(const std::string &path, uint32_t line, uint32_t column) {
    return "qel: " + path + ":" + std::to_string(line) + ":" + std::to_string(column) +
           ": error: m\n";
}

TEST(Snippet, WorkedExampleMarksTheCharacter) {
    std::string source;
    for (int i = 1; i < 12; ++i) source += "// line " + std::to_string(i) + "\n";
    source += "let x = 1\nlet y = 2\n";
    TempFile file(source, "m.q");
    qel_diagnostic d{};
    d.level = QEL_DIAG_ERROR;
    d.message = "unexpected token";
    d.file = file.path().c_str();
    d.line = 12;
    d.column = 5;
    d.suggestion = "add ';'";
    d.code_text = "Syntax error";
    auto got = run_piped([&] {
        qel_diagnostic_set_colors(false);
        qel_diagnostic_emit(&d);
    });
    const std::string p = file.path();
    EXPECT_EQ(got.err, "qel: " + p + ":12:5: error: unexpected token [Syntax error]\n"
                       "  --> " + p + ":12:5\n"
                       "     |\n"
                       "  12 | let x = 1\n"
                       "     |     ^\n"
                       "   = suggestion: add ';'\n"
                       "   = hint: add ';'\n");
    // The caret stands in the column of the "x" on the line above.
    const auto numbered = got.err.find("  12 | ");
    const auto caret_line = got.err.find("     |     ^");
    ASSERT_NE(numbered, std::string::npos);
    ASSERT_NE(caret_line, std::string::npos);
    // Both lines put their mark 11 bytes in: "  12 | let " and "     |     " are equally long.
    EXPECT_EQ(got.err.find('x', numbered) - numbered, got.err.find('^', caret_line) - caret_line);
}

TEST(Snippet, ColouredDiagnosticKeepsThePlainSnippet) {
    TempFile file("abc\n", "m.q");
    auto got = run_piped([&] {
        qel_diagnostic_set_colors(true);
        qel_error_at(file.path().c_str(), 1, 2, "m");
    });
    // Only the level word carries escape sequences. The arrow, bar, numbered and caret lines are
    // the same as without colour.
    EXPECT_EQ(got.err, "qel: " + file.path() + ":1:2: \x1b[31m\x1b[1merror\x1b[0m: m\n  --> " +
                           file.path() + ":1:2\n     |\n   1 | abc\n     |  ^\n");
}

struct CaretCase {
    const char *name;
    const char *source;
    uint32_t line;
    uint32_t column;
    const char *numbered;  // the expected numbered line, without its LF
    const char *caret;     // the expected caret line, without its LF
};

// Each case's source in a file of its own, the whole output compared.
template <size_t N>
void expect_snippets(const CaretCase (&cases)[N]) {
    for (const auto &c : cases) {
        TempFile file(c.source, "m.q");
        const std::string p = file.path();
        const std::string lc = std::to_string(c.line) + ":" + std::to_string(c.column);
        // The expected output is the header, the arrow line, an empty bar line, and then the
        // case's numbered and caret lines, each ended by LF.
        EXPECT_EQ(error_at(p, c.line, c.column), header(p, c.line, c.column) + "  --> " + p + ":" +
                                                     lc + "\n     |\n" + c.numbered + "\n" +
                                                     c.caret + "\n")
            << c.name;
    }
}

// The column counts bytes. The caret line gets one blank for each character that begins before
// that byte, but never goes further than one place past the last character. For example, in "let
// \xc3\xa9 = 1", column 8 passes six characters, because the two-byte é counts once. Column 100 on
// "let x = 1" stops at the tenth place. A tab before the caret is copied into the caret line, so
// the two lines stay aligned however a terminal expands tabs.
TEST(Snippet, CaretPlacement) {
    const CaretCase cases[] = {
        {"column 0", "let x = 1\n", 1, 0, "   1 | let x = 1", "     | ^"},
        {"column 1", "let x = 1\n", 1, 1, "   1 | let x = 1", "     | ^"},
        {"last character", "let x = 1\n", 1, 9, "   1 | let x = 1", "     |         ^"},
        {"just past the end", "let x = 1\n", 1, 10, "   1 | let x = 1", "     |          ^"},
        {"far past the end", "let x = 1\n", 1, 100, "   1 | let x = 1", "     |          ^"},
        {"largest column", "ab\n", 1, UINT32_MAX, "   1 | ab", "     |   ^"},
        {"CR LF file", "a\r\nlet x = 1\r\nb\r\n", 2, 5, "   2 | let x = 1", "     |     ^"},
        {"CR inside the line is dropped", "ab\rcd\n", 1, 4, "   1 | abcd", "     |    ^"},
        {"tabs are reproduced", "\tx = 1\n", 1, 3, "   1 | \tx = 1", "     | \t ^"},
        {"tab in the middle", "a\tb\n", 1, 3, "   1 | a\tb", "     |  \t^"},
        {"two-byte characters", "let \xc3\xa9 = 1\n", 1, 8, "   1 | let \xc3\xa9 = 1",
         "     |       ^"},
        {"three- and four-byte characters", "\xe2\x86\x92\xf0\x9f\x98\x80x\n", 1, 8,
         "   1 | \xe2\x86\x92\xf0\x9f\x98\x80x", "     |   ^"},
        {"past the end of non-ASCII text", "\xc3\xa9\xc3\xa9\n", 1, 50, "   1 | \xc3\xa9\xc3\xa9",
         "     |   ^"},
        {"empty line after the final LF", "a\n", 2, 1, "   2 | ", "     | ^"},
        {"empty line, later column", "a\n\nb\n", 2, 7, "   2 | ", "     | ^"},
        {"last line without LF", "a\nlast", 2, 2, "   2 | last", "     |  ^"},
    };
    expect_snippets(cases);
}

// Control characters of the source line are shown as escapes, and the caret
// line gives each escape as many blanks as it is wide: the caret stands under
// the character the column marks.
TEST(Snippet, ControlCharactersAreEscapedAndTheCaretFollows) {
    const CaretCase cases[] = {
        {"ESC before the column", "a\x1b[2Jb\n", 1, 6, "   1 | a\\x1b[2Jb", "     |         ^"},
        {"caret on the ESC itself", "a\x1b" "b\n", 1, 2, "   1 | a\\x1bb", "     |  ^"},
        {"BEL and BS", "\x07\x08" "x\n", 1, 3, "   1 | \\x07\\x08x", "     |         ^"},
        {"DEL", "k\x7f = v\n", 1, 4, "   1 | k\\x7f = v", "     |       ^"},
        {"C1 control U+009B", "a\xc2\x9b" "b\n", 1, 4, "   1 | a\\u009bb", "     |        ^"},
        {"column inside the C1 control", "a\xc2\x9b" "b\n", 1, 3, "   1 | a\\u009bb", "     |        ^"},
        {"TAB stays beside an escape", "\t\x1b" "x\n", 1, 3, "   1 | \t\\x1bx", "     | \t    ^"},
        {"past the end after escapes", "\x01\x02\n", 1, 40, "   1 | \\x01\\x02", "     |         ^"},
        {"raw continuation bytes are no controls", "\xe2\x80\x9bx\n", 1, 4,
         "   1 | \xe2\x80\x9bx", "     |  ^"},
    };
    expect_snippets(cases);
}

TEST(Snippet, WideLineNumbersWidenTheGutter) {
    std::string source;
    for (int i = 1; i < 12345; ++i) source += "\n";
    source += "x = 1\n";
    TempFile file(source, "m.q");
    const std::string p = file.path();
    EXPECT_EQ(error_at(p, 12345, 3), header(p, 12345, 3) + "  --> " + p +
                                         ":12345:3\n      |\n12345 | x = 1\n      |   ^\n");
    EXPECT_EQ(error_at(p, 9999, 1), header(p, 9999, 1) + "  --> " + p +
                                        ":9999:1\n     |\n9999 | \n     | ^\n");
}

TEST(Snippet, UnreadableLineDropsOnlyTheSnippet) {
    TempFile file("a\n", "m.q");
    const std::string p = file.path();
    for (uint32_t line : {3u, 4u, UINT32_MAX}) {
        EXPECT_EQ(error_at(p, line, 1), header(p, line, 1)) << line;
    }
    EXPECT_EQ(error_at(p + ".missing", 1, 1), header(p + ".missing", 1, 1));
}

// Lines of 255, 256 and 3000 bytes are printed in full. Column 100000 lies past the end, so the
// caret stands one place after the last 'a'.
TEST(Snippet, LongLinesArePrintedWhole) {
    for (size_t length : {255u, 256u, 3000u}) {
        const std::string text(length, 'a');
        TempFile file(text + "\n", "m.q");
        const std::string p = file.path();
        EXPECT_EQ(error_at(p, 1, 100000), header(p, 1, 100000) + "  --> " + p +
                                              ":1:100000\n     |\n   1 | " + text + "\n     | " +
                                              std::string(length, ' ') + "^\n")
            << length;
    }
}

// The 8 MiB line starts with a tab, so the caret line copies the tab and then gives one blank to
// each of the remaining characters. The sizes are compared first, and the strings through
// EXPECT_TRUE, so a failure does not print megabytes of text.
TEST(Snippet, HugeLineKeepsTheCaretAfterTheText) {
    const size_t length = 8u << 20;
    std::string text(length, 'z');
    text[0] = '\t';
    TempFile file("head\n" + text + "\ntail\n", "m.q");
    const std::string p = file.path();
    const std::string got = error_at(p, 2, UINT32_MAX);
    const std::string expected = header(p, 2, UINT32_MAX) + "  --> " + p + ":2:" +
                                 std::to_string(UINT32_MAX) + "\n     |\n   2 | " + text +
                                 "\n     | \t" + std::string(length - 1, ' ') + "^\n";
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
}

// With either fail_nth setting, the child must still exit with 0 and print the header and both
// suggestion lines, with only the snippet missing. reset runs inside the child before it exits.
TEST(Snippet, OutOfMemoryDropsOnlyTheSnippet) {
    TempFile file(std::string(1000, 'a') + "\n", "m.q");
    const std::string p = file.path();
    for (unsigned long nth : {1ul, 2ul}) {
        auto got = run_piped([&] {
            qel_diagnostic_set_colors(false);
            failalloc::fail_nth(nth);
            qel_error_with_suggestion(p.c_str(), 1, 1, "m", "s");
            failalloc::reset();
        });
        EXPECT_TRUE(got.exited_cleanly);
        EXPECT_EQ(got.err, header(p, 1, 1) + "   = suggestion: s\n   = hint: s\n") << nth;
    }
}

}  // namespace
