// The text printer of `nolva sigil check` against the library's own
// diagnostics printer: for every case the tool, given the file's bytes,
// writes exactly what qel_diagnostic_emit writes after reading the file.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "cli_support.h"
#include "qel_diagnostic.h"
#include "sigil_text.h"

using namespace clitest;

namespace {

// What the library writes to standard error for `diag`.
std::string library_output(const qel_diagnostic &diag, bool colour) {
    TempDir dir;
    const std::string path = dir.file("err");
    // The colour setting is set in the library before emitting, so each call prints with the
    // colour asked for.
    qel_diagnostic_set_colors(colour);
    // Standard error is flushed before fd 2 is pointed at the file and again after emitting, so
    // only this diagnostic's bytes land in the file and none leak past the restore.
    std::fflush(stderr);
    // A copy of fd 2 lets the test's own standard error be put back afterwards.
    const int saved = ::dup(2);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
    qel_diagnostic_emit(&diag);
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    return read_file(path);
}

// One diagnostic and the bytes of the file it points into. Null message parts and empty ones are
// both among the cases.
struct Case {
    const char *name;
    std::string source;  // the file's bytes
    const char *file_name;
    uint32_t level, line, column;
    const char *message, *code_text, *suggestion;
};

TEST(SigilText, SameBytesAsTheLibraryPrinter) {
    std::string many_lines(12344, '\n');
    const Case cases[] = {
        {"worked example", "// a\nlet x = 1\n", "m.q", QEL_DIAG_ERROR, 2, 5, "unexpected token", "syntax", "add ';'"},
        {"controls in the line, caret after them", "\tk\x1b[2J\x07 = v\x7f\n", "m.q", QEL_DIAG_WARNING, 1, 9,
         "m", "k", nullptr},
        {"C1 controls and other high bytes", "a\xc2\x85" "b\xc2\x9f\xc2\xa0\xff\x85x\n", "m.q", QEL_DIAG_NOTE, 1, 12,
         "n", nullptr, nullptr},
        {"multi-byte characters", "\xc3\xa9 \xe2\x86\x92 x\n", "m.q", QEL_DIAG_HINT, 1, 8, "h", "", ""},
        {"CR LF and a CR inside", "a\r\nb\rc = d\r\n", "m.q", QEL_DIAG_ERROR, 2, 3, "m", "k", nullptr},
        {"NUL ends the line's text", std::string("ab\0cd\n", 6), "m.q", QEL_DIAG_WARNING, 1, 5, "m", "io", nullptr},
        {"the empty line after the last LF", "a\n", "m.q", QEL_DIAG_ERROR, 2, 1, "m", "k", nullptr},
        {"a line past the end: no snippet", "a\n", "m.q", QEL_DIAG_ERROR, 3, 1, "m", "k", "s"},
        {"last line without LF", "a\nlast", "m.q", QEL_DIAG_ERROR, 2, 3, "m", "k", nullptr},
        {"empty file", "", "m.q", QEL_DIAG_ERROR, 1, 4, "m", "k", nullptr},
        {"column 0", "abc\n", "m.q", QEL_DIAG_ERROR, 1, 0, "m", "k", nullptr},
        {"largest column", "abc\n", "m.q", QEL_DIAG_ERROR, 1, UINT32_MAX, "m", "k", nullptr},
        {"five-digit line number", many_lines + "x = 1\n", "m.q", QEL_DIAG_ERROR, 12345, 3, "m", "k", nullptr},
        {"no position", "abc\n", "m.q", QEL_DIAG_ERROR, 0, 4, "m", "k", "s"},
        {"unknown level", "abc\n", "m.q", 7, 1, 2, "m", "k", nullptr},
        {"controls in message, code and suggestion", "abc\n", "m.q", QEL_DIAG_ERROR, 1, 2,
         "a\nqel: forged\x1b]0;t\x07", "k\x08", "s\x7f\xc2\x9b"},
        {"controls in the file name", "abc\n", "m\x1b[2J.q", QEL_DIAG_ERROR, 1, 2, "m", "k", nullptr},
        {"format characters", "100% %s\n", "%s.q", QEL_DIAG_ERROR, 1, 3, "%n %s", "%d", "%x"},
    };
    for (const auto &c : cases) {
        TempDir dir;
        const std::string path = dir.file(c.file_name);
        write_file(path, c.source);
        // qel_diagnostic's fields come in a different order from Case's: level, message, file,
        // line, column, suggestion, then code text.
        const qel_diagnostic diag = {c.level, c.message, path.c_str(), c.line, c.column, c.suggestion, c.code_text};
        // The tool gets the bytes held in memory while the library reads the file written above,
        // so equal output shows that both read the lines alike.
        const nolva::cli::SourceLines lines(c.source);
        // Every case is compared twice, without and with colour.
        for (bool colour : {false, true}) {
            std::string tool;
            nolva::cli::append_diagnostic(tool, diag, colour, &lines);
            EXPECT_EQ(tool, library_output(diag, colour)) << c.name << (colour ? ", coloured" : "");
        }
    }
}

}  // namespace
