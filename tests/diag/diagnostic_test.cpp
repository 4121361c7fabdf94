// The header line, colour decision, level words and wrappers of the
// diagnostics printer, observed as the bytes a child process writes to
// standard error.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "capture.h"
#include "qel_diagnostic.h"

namespace {

using diagtest::Env;
using diagtest::run_on_terminal;
using diagtest::run_piped;

// The directory is not expected to exist, so no source line can be read and no snippet follows the
// header, while the path is still printed.
constexpr const char *kMissing = "/nonexistent-dir/m.q";

// The colour decision is set explicitly inside the child, so neither the environment nor a
// terminal affects the bytes. The helper also fails the test if the child does not exit with 0.
std::string emitted(const qel_diagnostic &diag, bool colour) {
    auto got = run_piped([&] {
        qel_diagnostic_set_colors(colour);
        qel_diagnostic_emit(&diag);
    });
    EXPECT_TRUE(got.exited_cleanly);
    return got.err;
}

// The fields are given in the order of qel_diagnostic's aggregate initialisation: level, message,
// file, line, column, suggestion, code text.
qel_diagnostic make(uint32_t level, const char *message, const char *file = nullptr,
                    uint32_t line = 0, uint32_t column = 0, const char *suggestion = nullptr,
                    const char *code_text = nullptr) {
    return {level, message, file, line, column, suggestion, code_text};
}

// Levels 0 to 3 have their own words. Every other value, including UINT32_MAX, falls back to
// "diagnostic".
TEST(DiagnosticLevel, WordsForEveryLevel) {
    EXPECT_STREQ(qel_diagnostic_level_text(0), "error");
    EXPECT_STREQ(qel_diagnostic_level_text(1), "warning");
    EXPECT_STREQ(qel_diagnostic_level_text(2), "note");
    EXPECT_STREQ(qel_diagnostic_level_text(3), "hint");
    for (uint32_t level : {4u, 7u, 1000u, UINT32_MAX}) {
        EXPECT_STREQ(qel_diagnostic_level_text(level), "diagnostic") << level;
    }
}

struct HeaderCase {
    const char *name;
    qel_diagnostic diag;
    bool colour;
    const char *expected;
};

// The header is "qel: ", then "file:line:column: " when a file and a nonzero line are both given
// (column 0 is printed as it is), then the level word, the message, and " [code text]" if that
// text is non-empty. In colour, the level word is red, yellow, cyan or green for levels 0 to 3, or
// bold alone for other levels, and is followed by a reset. A non-empty suggestion adds a
// suggestion line and a hint line with the same text. A null message prints nothing.
TEST(DiagnosticHeader, FormatsWithAndWithoutColour) {
    const HeaderCase cases[] = {
        {"positioned, colour", make(0, "boom", kMissing, 3, 7, nullptr, "Syntax error"), true,
         "qel: /nonexistent-dir/m.q:3:7: \x1b[31m\x1b[1merror\x1b[0m: boom [Syntax error]\n"},
        {"positioned, plain", make(1, "boom", kMissing, 3, 7), false,
         "qel: /nonexistent-dir/m.q:3:7: warning: boom\n"},
        {"column 0 still positioned", make(0, "boom", kMissing, 3, 0), false,
         "qel: /nonexistent-dir/m.q:3:0: error: boom\n"},
        {"no position, colour", make(2, "boom"), true, "qel: \x1b[36m\x1b[1mnote\x1b[0m: boom\n"},
        {"no position, plain", make(3, "boom"), false, "qel: hint: boom\n"},
        {"warning colour", make(1, "w"), true, "qel: \x1b[33m\x1b[1mwarning\x1b[0m: w\n"},
        {"hint colour", make(3, "h"), true, "qel: \x1b[32m\x1b[1mhint\x1b[0m: h\n"},
        {"uncoloured level keeps bold and reset", make(7, "odd"), true,
         "qel: \x1b[1mdiagnostic\x1b[0m: odd\n"},
        {"uncoloured level, positioned", make(4, "odd", kMissing, 1, 1), true,
         "qel: /nonexistent-dir/m.q:1:1: \x1b[1mdiagnostic\x1b[0m: odd\n"},
        {"unknown level plain", make(7, "odd"), false, "qel: diagnostic: odd\n"},
        {"file without line has no position", make(0, "boom", kMissing, 0, 4), false,
         "qel: error: boom\n"},
        {"line without file has no position", make(0, "boom", nullptr, 9, 4), false,
         "qel: error: boom\n"},
        {"code text in brackets", make(0, "boom", nullptr, 0, 0, nullptr, "File not found"), false,
         "qel: error: boom [File not found]\n"},
        {"empty code text", make(0, "boom", nullptr, 0, 0, nullptr, ""), false, "qel: error: boom\n"},
        {"suggestion and repeated hint", make(0, "boom", nullptr, 0, 0, "add ';'"), false,
         "qel: error: boom\n   = suggestion: add ';'\n   = hint: add ';'\n"},
        {"empty suggestion", make(0, "boom", nullptr, 0, 0, ""), false, "qel: error: boom\n"},
        {"missing file keeps header and suggestion",
         make(0, "boom", kMissing, 2, 2, "fix", "Syntax error"), false,
         "qel: /nonexistent-dir/m.q:2:2: error: boom [Syntax error]\n"
         "   = suggestion: fix\n   = hint: fix\n"},
        {"format characters are printed as text", make(0, "100% %s %n", "a%d.q", 0, 0, "%x", "%s"),
         false, "qel: error: 100% %s %n [%s]\n   = suggestion: %x\n   = hint: %x\n"},
        {"null message prints nothing", make(0, nullptr, kMissing, 1, 1, "fix", "code"), true, ""},
    };
    for (const auto &c : cases) {
        // Each case runs in a child of its own, so no cached colour decision carries over from one
        // case to the next.
        EXPECT_EQ(emitted(c.diag, c.colour), c.expected) << c.name;
    }
}

// Control characters in any of the caller's texts reach standard error as
// visible escapes; TAB, UTF-8 text, invalid bytes and backslashes stay.
TEST(DiagnosticHeader, ControlCharactersAreShownAsEscapes) {
    const HeaderCase cases[] = {
        {"ESC, BEL and BS in the message", make(0, "a\x1b]0;title\x07" "b\x08" "c"), false,
         "qel: error: a\\x1b]0;title\\x07b\\x08c\n"},
        {"DEL and a C1 control", make(1, "x\x7fy\xc2\x9bz"), false, "qel: warning: x\\x7fy\\u009bz\n"},
        {"first and last C1 controls", make(1, "\xc2\x80\xc2\x9f"), false,
         "qel: warning: \\u0080\\u009f\n"},
        {"a line end cannot forge a second diagnostic", make(0, "m\nqel: error: forged"), false,
         "qel: error: m\\x0aqel: error: forged\n"},
        {"CR and the other C0 controls", make(0, "\r\x01\x1f"), false, "qel: error: \\x0d\\x01\\x1f\n"},
        {"file, code text and suggestion too",
         make(0, "m", "/nonexistent-dir/\x1b[2J.q", 3, 1, "add \x1b[31m", "K\x07"), false,
         "qel: /nonexistent-dir/\\x1b[2J.q:3:1: error: m [K\\x07]\n"
         "   = suggestion: add \\x1b[31m\n   = hint: add \\x1b[31m\n"},
        {"colour sequences of the level stay", make(0, "\x1b"), true,
         "qel: \x1b[31m\x1b[1merror\x1b[0m: \\x1b\n"},
        {"TAB, UTF-8 text, other bytes and backslashes stay",
         make(0, "\ta\xc3\xa9\xc2\xa0\xc2\x85\x85\x9b\xff\\x1b"), false,
         "qel: error: \ta\xc3\xa9\xc2\xa0\\u0085\x85\x9b\xff\\x1b\n"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(emitted(c.diag, c.colour), c.expected) << c.name;
    }
}

TEST(DiagnosticHeader, NullRecordPrintsNothing) {
    // Colour is forced on, so the empty output shows that the null record writes nothing at all,
    // not even escape sequences.
    auto got = run_piped([] { qel_diagnostic_emit(nullptr); }, {{"QEL_FORCE_COLOR", "1"}});
    EXPECT_TRUE(got.exited_cleanly);
    EXPECT_EQ(got.err, "");
}

// A null message becomes "unknown error" for the error wrappers and the level word for warnings,
// notes and hints. qel_error_with_suggestion with a null file and a null suggestion prints only
// the header.
TEST(DiagnosticWrappers, MessagesAndDefaults) {
    auto got = run_piped([] {
        qel_diagnostic_set_colors(false);
        qel_error("e");
        qel_error(nullptr);
        qel_error_at(kMissing, 4, 2, "at");
        qel_error_at(kMissing, 4, 2, nullptr);
        qel_error_with_suggestion(kMissing, 5, 1, "ws", "try this");
        qel_error_with_suggestion(nullptr, 0, 0, nullptr, nullptr);
        qel_warning("w");
        qel_warning(nullptr);
        qel_note("n");
        qel_note(nullptr);
        qel_hint("h");
        qel_hint(nullptr);
    });
    EXPECT_TRUE(got.exited_cleanly);
    EXPECT_EQ(got.err,
              "qel: error: e\n"
              "qel: error: unknown error\n"
              "qel: /nonexistent-dir/m.q:4:2: error: at\n"
              "qel: /nonexistent-dir/m.q:4:2: error: unknown error\n"
              "qel: /nonexistent-dir/m.q:5:1: error: ws\n"
              "   = suggestion: try this\n"
              "   = hint: try this\n"
              "qel: error: unknown error\n"
              "qel: warning: w\n"
              "qel: warning: warning\n"
              "qel: note: n\n"
              "qel: note: note\n"
              "qel: hint: h\n"
              "qel: hint: hint\n");
}

constexpr const char *kPlainWarning = "qel: warning: x\n";
constexpr const char *kColouredWarning = "qel: \x1b[33m\x1b[1mwarning\x1b[0m: x\n";

struct EnvCase {
    const char *name;
    Env env;
    bool coloured;
};

// On a pipe, any set NO_COLOR, even "0", turns colour off, but an empty one does not. Otherwise
// only QEL_FORCE_COLOR exactly "1" turns colour on. The "[on]" marker checks that
// qel_diagnostic_colors_enabled agrees with what qel_warning prints.
TEST(DiagnosticColour, EnvironmentPrecedenceOnAPipe) {
    const EnvCase cases[] = {
        {"nothing set, not a terminal", {}, false},
        {"force 1", {{"QEL_FORCE_COLOR", "1"}}, true},
        {"force 1 with empty NO_COLOR", {{"NO_COLOR", ""}, {"QEL_FORCE_COLOR", "1"}}, true},
        {"NO_COLOR wins over force", {{"NO_COLOR", "1"}, {"QEL_FORCE_COLOR", "1"}}, false},
        {"any NO_COLOR text wins", {{"NO_COLOR", "0"}, {"QEL_FORCE_COLOR", "1"}}, false},
        {"force true ignored", {{"QEL_FORCE_COLOR", "true"}}, false},
        {"force yes ignored", {{"QEL_FORCE_COLOR", "yes"}}, false},
        {"force 11 ignored", {{"QEL_FORCE_COLOR", "11"}}, false},
        {"force 0 ignored", {{"QEL_FORCE_COLOR", "0"}}, false},
        {"force empty ignored", {{"QEL_FORCE_COLOR", ""}}, false},
    };
    for (const auto &c : cases) {
        auto got = run_piped(
            [] {
                if (qel_diagnostic_colors_enabled()) std::fputs("[on]", stderr);
                qel_warning("x");
            },
            c.env);
        EXPECT_TRUE(got.exited_cleanly) << c.name;
        EXPECT_EQ(got.err, c.coloured ? std::string("[on]") + kColouredWarning : kPlainWarning)
            << c.name;
    }
}

// On a terminal, colour is on unless a non-empty NO_COLOR is set. QEL_FORCE_COLOR "0" does not
// turn it off, but the setter does.
TEST(DiagnosticColour, TerminalDecidesWhenNothingElseDoes) {
    const EnvCase cases[] = {
        {"terminal alone", {}, true},
        {"NO_COLOR on a terminal", {{"NO_COLOR", "1"}}, false},
        {"empty NO_COLOR on a terminal", {{"NO_COLOR", ""}}, true},
        {"force 0 on a terminal", {{"QEL_FORCE_COLOR", "0"}}, true},
    };
    for (const auto &c : cases) {
        auto got = run_on_terminal([] { qel_warning("x"); }, c.env);
        EXPECT_TRUE(got.exited_cleanly) << c.name;
        EXPECT_EQ(got.err, c.coloured ? kColouredWarning : kPlainWarning) << c.name;
    }
    auto off = run_on_terminal([] {
        qel_diagnostic_set_colors(false);
        qel_warning("x");
    });
    EXPECT_EQ(off.err, kPlainWarning);
}

TEST(DiagnosticColour, SetterWinsBeforeAndAfterTheFirstDecision) {
    // Before: the setter beats NO_COLOR and QEL_FORCE_COLOR.
    auto on = run_piped(
        [] {
            qel_diagnostic_set_colors(true);
            qel_warning("x");
        },
        {{"NO_COLOR", "1"}});
    EXPECT_EQ(on.err, kColouredWarning);
    auto off = run_piped(
        [] {
            qel_diagnostic_set_colors(false);
            qel_warning("x");
        },
        {{"QEL_FORCE_COLOR", "1"}});
    EXPECT_EQ(off.err, kPlainWarning);

    // After: the cached decision ignores later changes of the environment,
    // but the setter still changes it, in both directions.
    auto later = run_piped([] {
        // This first call makes the decision and caches it. The result is plain, because standard
        // error is a pipe and neither variable is set.
        qel_warning("x");
        setenv("QEL_FORCE_COLOR", "1", 1);
        qel_warning("x");
        qel_diagnostic_set_colors(true);
        qel_warning("x");
        qel_diagnostic_set_colors(false);
        qel_warning("x");
    });
    EXPECT_TRUE(later.exited_cleanly);
    EXPECT_EQ(later.err, std::string(kPlainWarning) + kPlainWarning + kColouredWarning + kPlainWarning);
}

// The first query caches "on" from QEL_FORCE_COLOR=1. Removing the variable afterwards does not
// change the second query, so the child writes "11".
TEST(DiagnosticColour, DecisionIsCachedAndReported) {
    auto got = run_piped(
        [] {
            const bool first = qel_diagnostic_colors_enabled();
            unsetenv("QEL_FORCE_COLOR");
            const bool second = qel_diagnostic_colors_enabled();
            std::fprintf(stderr, "%d%d", first, second);
        },
        {{"QEL_FORCE_COLOR", "1"}});
    EXPECT_EQ(got.err, "11");
}

}  // namespace
