// The example sigil files of examples/sigil/ (shown in docs/sigil.md) stay
// true: each file's "# expect: SEVERITY KIND LINE:COLUMN MESSAGE" lines are
// exactly its findings, in order, and together the files show every kind.
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_support.h"
#include "qel_sigil.h"
#include "sigil_check.h"

using namespace clitest;

namespace {

const std::filesystem::path examples = std::filesystem::path(NOLVA_SOURCE_DIR) / "examples" / "sigil";

std::vector<std::string> claimed(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    const std::string marker = "# expect: ";
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(marker)) lines.push_back(line.substr(marker.size()));
    }
    return lines;
}

TEST(SigilExamples, EachFileGivesExactlyTheFindingsItClaims) {
    std::set<std::string> kinds_shown;
    size_t files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(examples)) {
        if (entry.path().extension() != ".sigil") continue;
        ++files;
        const std::string path = entry.path().string();
        const nolva::cli::SigilReport report = nolva::cli::check_sigil_file(path, false);
        std::vector<std::string> found;
        std::set<std::string> kinds;
        for (const auto &f : report.findings) {
            found.push_back(std::string(nolva::cli::level_word(f.level)) + " " + f.kind + " " +
                            std::to_string(f.line) + ":" + std::to_string(f.column) + " " + f.message);
            kinds.insert(f.kind);
        }
        EXPECT_EQ(found, claimed(read_file(path))) << path;
        // A file named after a kind shows that kind.
        const std::string stem = entry.path().stem().string();
        if (stem != "valid" && stem != "web_routes") {
            EXPECT_TRUE(kinds.contains(stem)) << path;
        }
        kinds_shown.insert(kinds.begin(), kinds.end());
    }
    EXPECT_GT(files, 0u);
    for (uint32_t kind = QEL_SIGIL_DIAG_SYNTAX; kind <= QEL_SIGIL_DIAG_IO; ++kind) {
        EXPECT_TRUE(kinds_shown.contains(qel_sigil_diag_kind_str(kind))) << qel_sigil_diag_kind_str(kind);
    }
}

TEST(SigilExamples, ValidFileIsValidInTheStrictModeToo) {
    const nolva::cli::SigilReport report = nolva::cli::check_sigil_file((examples / "valid.sigil").string(), true);
    EXPECT_FALSE(report.has_errors);
    EXPECT_TRUE(report.findings.empty());
}

}  // namespace
