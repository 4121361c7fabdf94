// The README's diagnostics example is what examples/diagnostic.c prints when
// run beside its source file, byte for byte.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "cli_support.h"
#include "sigil_shell.h"

using namespace clitest;

namespace {

TEST(ReadmeDiagnostic, ExampleOutputIsTheDocumentedOne) {
    const std::string readme = read_file(std::string(NOLVA_SOURCE_DIR) + "/README.md");
    const std::string intro = "prints, on standard error";
    const size_t at = readme.find(intro);
    ASSERT_NE(at, std::string::npos);
    const size_t start = readme.find("```\n", at) + 4;
    const std::string documented = readme.substr(start, readme.find("```", start) - start);

    TempDir io;
    const std::string command = "cd " + shell_quoted(std::string(NOLVA_SOURCE_DIR) + "/examples/diagnostics") +
                                " && " + shell_quoted(NOLVA_DIAGNOSTIC_EXAMPLE) + " 2> " + shell_quoted(io.file("err"));
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(read_file(io.file("err")), documented);
}

}  // namespace
