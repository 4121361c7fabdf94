// `nolva sigil check --format sarif`: one SARIF 2.1.0 log, valid against the
// schema (checked with python3-jsonschema), with a rule for every kind of
// finding and every finding on its file, line and column.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli_support.h"
#include "qel_sigil.h"
#include "sigil_sarif.h"
#include "sigil_shell.h"

using namespace clitest;

namespace {

// Paths are built from NOLVA_SOURCE_DIR, so the test finds its schema and checker script whatever
// folder it runs from.
const std::string schema = std::string(NOLVA_SOURCE_DIR) + "/tests/cli/data/sarif-2.1.0-subset.schema.json";
const std::string checker = std::string(NOLVA_SOURCE_DIR) + "/tests/cli/check_sarif.py";
const char *valid = "format = qel.sigil.v1\nravuzo_scope = local\nsemantic_hash = 0123456789abcdef\n";

// The problems the validator finds in `log` ("" when it is valid).
std::string schema_problems(const std::string &log, int &status) {
    TempDir dir;
    write_file(dir.file("log.sarif"), log);
    // The checker's output and its errors both go to one file, so the returned text holds every
    // problem it reports. Status gets std::system's raw value, which the tests only compare with
    // 0.
    const std::string command = "python3 " + shell_quoted(checker) + " " + shell_quoted(schema) + " " +
                                shell_quoted(dir.file("log.sarif")) + " > " + shell_quoted(dir.file("out")) + " 2>&1";
    status = std::system(command.c_str());
    return read_file(dir.file("out"));
}

class SigilSarif : public ::testing::Test {
protected:
    void SetUp() override {
        write_file(dir.file("good.sigil"), valid);
        write_file(dir.file("extra.sigil"), std::string(valid) + "colour = blue\n");
        write_file(dir.file("broken.sigil"), std::string(valid) + "[web_routes]\n\tno equals sign here\n");
        // A column counted in code points: the NUL stands after two
        // two-byte characters, at byte 9 but code point 7.
        write_file(dir.file("nul.sigil"), std::string(valid) + std::string("k = \xc3\xa9\xc3\xa9\0x\n", 12));
        write_file(dir.file("a b%.sigil"), "\xEF\xBB\xBF" + std::string(valid));
    }
    TempDir dir;
};

TEST_F(SigilSarif, LogIsValidAndPlacesEveryFinding) {
    Outcome run = sigil_check_in_shell({"--format", "sarif", "good.sigil", "extra.sigil", "broken.sigil", "nul.sigil",
                                        "a b%.sigil", "missing.sigil", "/dev/null", "-"},
                                       dir.file("extra.sigil"), dir.path());
    // The test expects status 1 and nothing on standard error: the whole report is the SARIF log
    // on standard output.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
    int status = 0;
    EXPECT_EQ(schema_problems(run.out, status), "");
    EXPECT_EQ(status, 0);

    // One line per result; relative URIs for files below the folder.
    const std::string location = R"(, "locations": [{"physicalLocation": {"artifactLocation": {"uri": ")";
    // Each snippet is searched for on its own, so the order of results is not checked, and the NUL
    // and byte-order-mark entries pin only part of their text. Space and percent appear as %20 and
    // %25; /dev/null, outside the folder, gets a file URI with no uriBaseId.
    for (const std::string &expected : std::vector<std::string>{
             R"({"ruleId": "unknown_field", "ruleIndex": 4, "level": "warning", "message": {"text": "unknown top-level field 'colour'"})" +
                 location + R"(extra.sigil", "uriBaseId": "%SRCROOT%"}, "region": {"startLine": 4, "startColumn": 1}}}]})",
             R"({"ruleId": "syntax", "ruleIndex": 0, "level": "error", "message": {"text": "expected key = value"})" +
                 location + R"(broken.sigil", "uriBaseId": "%SRCROOT%"}, "region": {"startLine": 5, "startColumn": 1}}}]})",
             R"("level": "warning", "message": {"text": "NUL byte: )",
             R"(nul.sigil", "uriBaseId": "%SRCROOT%"}, "region": {"startLine": 4, "startColumn": 7}}}]})",
             R"("level": "note", "message": {"text": "the file starts with a UTF-8 byte-order mark)",
             location + R"(a%20b%25.sigil", "uriBaseId": "%SRCROOT%"}, "region": {"startLine": 1, "startColumn": 1}}}]})",
             // A finding without a line has a location without a region.
             R"({"ruleId": "io", "ruleIndex": 7, "level": "error", "message": {"text": "could not read sigil metadata file 'missing.sigil': No such file or directory"})" +
                 location + R"(missing.sigil", "uriBaseId": "%SRCROOT%"}}}]})",
             location + R"(file:///dev/null"}}}]})",
             location + R"(%3Cstdin%3E", "uriBaseId": "%SRCROOT%"}, "region": {"startLine": 4, "startColumn": 1}}}]})",
         }) {
        EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\nin:\n" << run.out;
    }
    // Every kind of finding the library names is a rule.
    for (uint32_t kind = QEL_SIGIL_DIAG_SYNTAX; kind <= QEL_SIGIL_DIAG_IO; ++kind) {
        const std::string rule = std::string("{\"id\": \"") + qel_sigil_diag_kind_str(kind) + "\", \"shortDescription\"";
        EXPECT_NE(run.out.find(rule), std::string::npos) << rule;
    }
}

// The schema check catches logs that break SARIF, so a pass above means
// something.
TEST_F(SigilSarif, ValidatorRefusesBrokenLogs) {
    Outcome run = sigil_check_in_shell({"--format", "sarif", "broken.sigil"}, "/dev/null", dir.path());
    // The log must hold the line-5 finding, so the first case has something to change.
    ASSERT_NE(run.out.find("\"startLine\": 5"), std::string::npos);
    struct Case {
        const char *name, *from, *to;
    } cases[] = {
        {"line 0", "\"startLine\": 5", "\"startLine\": 0"},
        {"unknown level", "\"level\": \"error\"", "\"level\": \"fatal\""},
        {"wrong version", "\"version\": \"2.1.0\"", "\"version\": \"2.1\""},
        {"unknown property", "\"ruleIndex\": 0", "\"ruleNumber\": 0"},
        {"rule index of another rule", "\"ruleIndex\": 0", "\"ruleIndex\": 1"},
    };
    // Each case edits a fresh copy of the tool's log once, so a rejection can come only from that
    // edit.
    for (const auto &c : cases) {
        std::string log = run.out;
        log.replace(log.find(c.from), std::string(c.from).size(), c.to);
        int status = 0;
        EXPECT_NE(schema_problems(log, status), "") << c.name;
        EXPECT_NE(status, 0) << c.name;
    }
}

// A path under the base becomes a relative reference, with or without a trailing slash on the
// base. /wx only shares a prefix with /w, so it stays absolute as a file URI. Space, '#', '?' and
// each byte of a non-ASCII character are percent-escaped in upper-case hex.
TEST(SigilSarifUri, PathsBecomeUriReferences) {
    struct Case {
        const char *path, *base, *uri;
    } cases[] = {
        {"a.sigil", "/w", "a.sigil"},
        {"dir/a b.sigil", "/w", "dir/a%20b.sigil"},
        {"/w/sub/a.sigil", "/w", "sub/a.sigil"},
        {"/w/sub/a.sigil", "/w/", "sub/a.sigil"},
        {"/wx/a.sigil", "/w", "file:///wx/a.sigil"},
        {"/other/a#?.sigil", "/w", "file:///other/a%23%3F.sigil"},
        {"caf\xc3\xa9.sigil", "/w", "caf%C3%A9.sigil"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(nolva::cli::path_uri(c.path, c.base), c.uri) << c.path;
    }
}

}  // namespace
