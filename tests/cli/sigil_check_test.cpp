// `nolva sigil check`: diagnostics through the library's printer, the JSON
// document, exit statuses and the CI problem matcher.
#include <regex>

#include <gtest/gtest.h>

#include "cli_support.h"

using namespace clitest;

namespace {

const char *valid = "format = qel.sigil.v1\nravuzo_scope = local\nsemantic_hash = 0123456789abcdef\n";

class SigilCheck : public ::testing::Test {
protected:
    void SetUp() override {
        write_file(dir.file("good.sigil"), valid);
        // An unknown top-level key: a warning, an error under --strict.
        write_file(dir.file("extra.sigil"), std::string(valid) + "colour = blue\n");
        write_file(dir.file("broken.sigil"), std::string(valid) + "[web_routes]\n\tno equals sign here\n");
    }
    Outcome check(std::vector<std::string> args, const Env &env = {{"NO_COLOR", "1"}}) {
        args.insert(args.begin(), {"sigil", "check"});
        return run_nolva(args, env);
    }
    TempDir dir;
};

TEST_F(SigilCheck, ExitStatusFollowsErrorsNotWarnings) {
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{dir.file("good.sigil")}, 0},
        {{dir.file("extra.sigil")}, 0},
        {{"--strict", dir.file("extra.sigil")}, 1},
        {{dir.file("broken.sigil")}, 1},
        {{dir.file("good.sigil"), dir.file("broken.sigil")}, 1},
        {{dir.file("missing.sigil")}, 1},
        {{dir.file("good.sigil"), "--format", "json"}, 0},
        {{dir.file("broken.sigil"), "--format", "json"}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(check(c.args).status, c.status);
    }
}

TEST_F(SigilCheck, TextDiagnosticsShowTheLineAndTheKind) {
    Outcome run = check({dir.file("extra.sigil"), dir.file("broken.sigil"), dir.file("missing.sigil")});
    EXPECT_EQ(run.out, "");
    std::string extra = dir.file("extra.sigil"), broken = dir.file("broken.sigil");
    for (const std::string &expected : std::vector<std::string>{
             "qel: " + extra + ":4:1: warning: unknown top-level field 'colour' [unknown_field]\n",
             "  --> " + extra + ":4:1\n",
             std::string("   4 | colour = blue\n"),
             "qel: " + broken + ":5:1: error: expected key = value [syntax]\n",
             std::string("   5 | \tno equals sign here\n"),
             // A finding without a line names its file once.
             "qel: error: could not read sigil metadata file '" + dir.file("missing.sigil") +
                 "': No such file or directory [io]\n",
             std::string("nolva: checked 3 files: 2 errors, 1 warning\n"),
         }) {
        EXPECT_NE(run.err.find(expected), std::string::npos) << expected << "\nin:\n" << run.err;
    }
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
}

TEST_F(SigilCheck, JsonIsOneDocumentOnStandardOutput) {
    write_file(dir.file("odd.sigil"), std::string(valid) + "k\xff\x01 = \"quoted\"\n");
    Outcome run = check({"--format", "json", "--strict", dir.file("good.sigil"), dir.file("odd.sigil")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
    std::string expected = "{\n  \"mode\": \"strict\",\n  \"files\": [\n"
                           "    {\"path\": \"" + dir.file("good.sigil") + "\", \"ok\": true, \"diagnostics\": []},\n"
                           "    {\"path\": \"" + dir.file("odd.sigil") + "\", \"ok\": false, \"diagnostics\": [\n"
                           "      {\"severity\": \"error\", \"kind\": \"unknown_field\", \"line\": 4, \"column\": 1, "
                           "\"message\": \"unknown top-level field 'k\xEF\xBF\xBD\\u0001'\"}\n"
                           "    ]}\n  ],\n  \"errors\": 1,\n  \"warnings\": 0\n}\n";
    EXPECT_EQ(run.out, expected);
}

// The regular expressions of the problem-matcher file, JSON escapes undone.
std::vector<std::regex> matcher_patterns() {
    std::string json = read_file(std::string(NOLVA_SOURCE_DIR) + "/tools/ci/qel-problem-matcher.json");
    std::vector<std::regex> patterns;
    std::regex field("\"regexp\": \"((?:[^\"\\\\]|\\\\.)*)\"");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), field); it != std::sregex_iterator(); ++it) {
        std::string raw = (*it)[1], pattern;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '\\') {
                pattern += raw[i];
            } else if (raw[i + 1] == 'u') {
                pattern += static_cast<char>(std::stoi(raw.substr(i + 2, 4), nullptr, 16));
                i += 5;
            } else {
                pattern += raw[++i];
            }
        }
        patterns.emplace_back(pattern, std::regex::ECMAScript);
    }
    return patterns;
}

TEST_F(SigilCheck, ProblemMatcherReadsPlainAndColouredOutput) {
    auto patterns = matcher_patterns();
    ASSERT_EQ(patterns.size(), 2u);
    for (const Env &env : {Env{{"NO_COLOR", "1"}}, Env{{"QEL_FORCE_COLOR", "1"}}}) {
        Outcome run = check({dir.file("extra.sigil"), dir.file("broken.sigil"), dir.file("missing.sigil")}, env);
        EXPECT_EQ(run.err.find('\x1b') != std::string::npos, env[0].first == "QEL_FORCE_COLOR");
        std::vector<std::vector<std::string>> found;
        size_t start = 0;
        while (start < run.err.size()) {
            size_t end = run.err.find('\n', start);
            std::string line = run.err.substr(start, end - start);
            start = end + 1;
            std::smatch m;
            if (std::regex_match(line, m, patterns[0])) {
                found.push_back({m[1], m[2], m[3], m[4], m[5], m[6]});
            } else if (std::regex_match(line, m, patterns[1])) {
                found.push_back({m[2], "", "", m[1], m[3], m[4]});
            }
        }
        std::vector<std::vector<std::string>> expected = {
            {dir.file("extra.sigil"), "4", "1", "warning", "unknown top-level field 'colour'", "unknown_field"},
            {dir.file("broken.sigil"), "5", "1", "error", "expected key = value", "syntax"},
            {"could not read sigil metadata file '" + dir.file("missing.sigil") + "'", "", "", "error",
             "No such file or directory", "io"},
        };
        EXPECT_EQ(found, expected);
    }
}

TEST_F(SigilCheck, ColourSwitch) {
    EXPECT_NE(check({"--color", "always", dir.file("extra.sigil")}, {{"NO_COLOR", "1"}}).err.find("\x1b[33m"),
              std::string::npos);
    EXPECT_EQ(check({"--color", "never", dir.file("extra.sigil")}, {{"QEL_FORCE_COLOR", "1"}}).err.find('\x1b'),
              std::string::npos);
    EXPECT_EQ(check({"--color", "sometimes", dir.file("extra.sigil")}).status, 2);
}

}  // namespace
