// Arbitrary bytes as a source file, with an arbitrary line, column, level
// and texts: the source line is read back and the diagnostic emitted. The
// stdio stream stderr is pointed at /dev/null; descriptor 2 stays for the
// fuzzer's and the sanitizers' own reports.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "memfile.h"
#include "qel_diagnostic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool quiet = [] {
        if (FILE *null_stream = std::fopen("/dev/null", "w")) stderr = null_stream;
        return true;
    }();
    (void)quiet;

    FuzzInput in(data, size);
    const uint8_t flags = in.u8();
    const uint32_t line = (flags & 1) ? in.u32() : in.u8();
    const uint32_t column = (flags & 2) ? in.u32() : in.u8();
    const uint32_t level = in.u8() % 6;
    const std::string message = in.str();
    const std::string suggestion = in.str();
    const std::string code = in.str();
    qel_diagnostic_set_colors(flags & 4);
    MemFile source(in.rest());
    if (!source.ok()) return 0;

    char *text = qel_read_source_line(source.path(), line);
    if (text != nullptr) {
        // The line never holds its terminator.
        if (std::strchr(text, '\n') != nullptr) std::abort();
        std::free(text);
    }

    qel_diagnostic d{};
    d.level = level;
    d.message = (flags & 8) ? nullptr : message.c_str();
    d.file = (flags & 16) ? nullptr : source.path();
    d.line = line;
    d.column = column;
    d.suggestion = (flags & 32) ? nullptr : suggestion.c_str();
    d.code_text = (flags & 64) ? nullptr : code.c_str();
    qel_diagnostic_emit(&d);
    if (flags & 128) {
        qel_error_at_location_with_suggestion(column, source.path(), line, column, d.message,
                                              d.suggestion);
        qel_error_printf(level, "%s:%u", message.c_str(), line);
    }
    return 0;
}
