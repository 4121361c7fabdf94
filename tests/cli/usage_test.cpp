// The command line of nolva: help, version, exit statuses and hints.
#include <gtest/gtest.h>

#include <nolva_render.h>

#include "cli_args.h"
#include "cli_support.h"
#include "errors.h"

using clitest::run_nolva;
using namespace nolva::cli;

namespace {

// Each case runs nolva through run_nolva and requires status 0, an empty standard error, and
// standard output that begins with the given text. Note that 'sigil --help' is expected to print
// the same usage as 'sigil check --help'.
TEST(Usage, HelpAndVersion) {
    struct Case {
        std::vector<std::string> args;
        std::string starts_with;
    } cases[] = {
        {{"--help"}, "Usage: nolva COMMAND"},
        {{"-h"}, "Usage: nolva COMMAND"},
        {{"help"}, "Usage: nolva COMMAND"},
        {{"map", "--help"}, "Usage: nolva map SOURCE"},
        {{"help", "map"}, "Usage: nolva map SOURCE"},
        {{"view", "-h"}, "Usage: nolva view MAP.svg"},
        {{"sigil", "check", "--help"}, "Usage: nolva sigil check FILE"},
        {{"sigil", "--help"}, "Usage: nolva sigil check FILE"},
        {{"--version"}, "nolva "},
        {{"-V"}, "nolva "},
    };
    for (const auto &c : cases) {
        // The trace names no more than the first two words, e.g. "sigil check" for {"sigil",
        // "check", "--help"}, so a failing case can be told apart from the others.
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        auto run = run_nolva(c.args);
        EXPECT_EQ(run.status, 0);
        // rfind with a start position of 0 can only match at index 0. It returns 0 exactly when
        // out starts with starts_with, and npos otherwise.
        EXPECT_EQ(run.out.rfind(c.starts_with, 0), 0u) << run.out;
        EXPECT_EQ(run.err, "");
    }
    // The version names the release and, apart from it, the identity of the
    // library that is loaded.
    auto version = run_nolva({"--version"});
    // The release is searched for after a line end, so it must stand at the start of a later line,
    // not on the first line that begins with "nolva ".
    EXPECT_NE(version.out.find("\nrelease "), std::string::npos) << version.out;
    // The expected text uses the version that this test process gets from nolva_render_version().
    // It therefore matches only when the spawned program reports the same library identity.
    EXPECT_NE(version.out.find(std::string("library identity ") + nolva_render_version() + ": "), std::string::npos)
        << version.out;
    // Every command's help names its options.
    auto map = run_nolva({"map", "--help"});
    // Negatable options must appear in their literal "--[no-]" spelling in the help text.
    for (const char *option : {"--output", "--layout", "--iterations", "--infer-fks", "--count-rows", "--schema",
                               "--attach", "--[no-]titles", "--[no-]data-attributes", "--[no-]columns",
                               "--[no-]schema-rings", "--core-label", "--core-sublabel", "--quiet", "--html"}) {
        EXPECT_NE(map.out.find(option), std::string::npos) << option;
    }
}

TEST(Usage, WrongCommandLinesExitTwoWithAHint) {
    // Every case must exit with 2 and write only to standard error. Both '-o ""' and '--output='
    // count as a missing file name, and the MAIN case expects the reserved names main and temp to
    // be matched regardless of case.
    struct Case {
        std::vector<std::string> args;
        std::string message;
        std::string hint;
    } cases[] = {
        {{}, "Usage: nolva COMMAND", ""},
        {{"mpa"}, "nolva: unknown command 'mpa'", "nolva: hint: did you mean 'nolva map'?"},
        {{"--verison"}, "nolva: unknown option '--verison'", "did you mean '--version'?"},
        {{"map", "x.db", "--infer-fk"}, "unknown option '--infer-fk' for 'nolva map'", "did you mean '--infer-fks'?"},
        {{"map", "x.db", "--no-title"}, "unknown option '--no-title'", "did you mean '--no-titles'?"},
        {{"map", "x.db", "--frobnicate"}, "unknown option '--frobnicate'", "see 'nolva map --help'"},
        {{"map", "x.db", "-z"}, "unknown option '-z'", ""},
        {{"map"}, "'nolva map' needs a SOURCE", ""},
        {{"map", "a.db", "b.db"}, "takes one SOURCE", "attach it: --attach b.db"},
        {{"map", "dbname=x", "host=y"}, "takes one SOURCE", "quote a connection string"},
        {{"map", "x.db", "--layout", "spiral"}, "invalid value 'spiral' for '--layout'", ""},
        {{"map", "x.db", "--layout", "force", "--iterations", "0"}, "invalid value '0' for '--iterations'", ""},
        {{"map", "x.db", "--layout", "ring", "--iterations", "5"}, "applies to the force layout only", "--layout force"},
        {{"map", "x.db", "--width", "12abc"}, "invalid value '12abc' for '--width'", ""},
        {{"map", "x.db", "-o"}, "option '-o' needs a value", ""},
        {{"map", "x.db", "-o", ""}, "'--output' needs a file name", "use '-o -' for standard output"},
        {{"view", "m.svg", "--output="}, "'--output' needs a file name", "use '-o -' for standard output"},
        {{"map", "x.db", "--quiet=yes"}, "option '--quiet' takes no value", ""},
        {{"map", "x.db", "-o", "a", "-o", "b"}, "given more than once", ""},
        {{"map", "x.db", "--attach", "main=y.db"}, "main and temp are taken", ""},
        {{"map", "x.db", "--attach", "MAIN=y.db"}, "main and temp are taken", ""},
        {{"map", "x.db", "--attach", "main="}, "invalid value 'main=' for '--attach'", ""},
        {{"map", "dbname=x", "--attach", "y.db"}, "'--attach' works with SQLite sources only", ""},
        {{"map", "x.db", "--title", "T"}, "'--title' applies to '--html' pages only", ""},
        {{"sigil"}, "'nolva sigil' needs a subcommand", "nolva sigil check"},
        {{"sigil", "chek"}, "unknown sigil subcommand 'chek'", "did you mean 'check'?"},
        {{"sigil", "check"}, "needs at least one FILE", ""},
        {{"sigil", "check", "a.sigil", "--format", "xml"}, "invalid value 'xml' for '--format'", ""},
        {{"view"}, "'nolva view' takes one map file", ""},
    };
    for (const auto &c : cases) {
        std::string shown;
        // Every word is followed by a blank, e.g. {"map", "x.db", "-z"} is traced as "map x.db -z
        // ".
        for (const auto &a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        auto run = run_nolva(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // std::string::find of an empty hint matches at position 0, so cases with no hint check
        // only the message.
        EXPECT_NE(run.err.find(c.hint), std::string::npos) << run.err;
    }
}

TEST(Usage, ParserForms) {
    // Each entry gives a long name, a short letter (0 for none), a value placeholder (empty for a
    // flag) and the key the result is stored under. The titles entry, which sets a fifth field, is
    // the one used as --no-titles below. The schema entry, which sets a sixth field, is the one
    // given twice.
    static constexpr OptionSpec specs[] = {
        {"output", 'o', "FILE", "out"},
        {"quiet", 'q', "", "quiet"},
        {"verbose", 'v', "", "verbose"},
        {"titles", 0, "", "titles", true},
        {"schema", 0, "PATTERN", "schema", false, true},
    };
    // The words cover bundled short flags (-qv), a value attached to a short option (-ofile.svg),
    // a flag followed by its --no- form, and both the --name=value and --name value forms. After
    // "--", both "--literal" and a lone "-" are expected to be kept as positionals.
    std::vector<std::string> words = {"src", "-qv", "-ofile.svg", "--titles", "--no-titles", "--schema=a",
                                      "--schema", "b", "--", "--literal", "-"};
    ParsedArgs parsed = parse_args(specs, words, "test");
    EXPECT_EQ(parsed.positional, (std::vector<std::string>{"src", "--literal", "-"}));
    EXPECT_TRUE(parsed.flag("quiet", false));
    EXPECT_TRUE(parsed.flag("verbose", false));
    EXPECT_EQ(parsed.value("output"), "file.svg");
    // The second argument of flag is the default used when the option is absent. Passing true here
    // means a false result can only come from --no-titles.
    EXPECT_FALSE(parsed.flag("titles", true));  // the last form wins
    EXPECT_EQ(parsed.values("schema"), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(parsed.given("missing"));
    // 4096 is accepted with the bounds 64 and 10000. A minus sign, a value beyond 10000 and an
    // empty text each throw UsageError.
    EXPECT_EQ(parse_uint("4096", "--width", 64, 10000), 4096u);
    EXPECT_THROW(parse_uint("-1", "--width", 64, 10000), UsageError);
    EXPECT_THROW(parse_uint("99999999999", "--width", 64, 10000), UsageError);
    EXPECT_THROW(parse_uint("", "--width", 64, 10000), UsageError);
}

// Transposed letters and a dropped letter find their candidate. A word far from every candidate,
// or an empty candidate list, gives an empty result.
TEST(Usage, NearestWord) {
    std::vector<std::string> words = {"--format", "--strict", "--help"};
    EXPECT_EQ(nearest_word("--fromat", words), "--format");
    EXPECT_EQ(nearest_word("--stict", words), "--strict");
    EXPECT_EQ(nearest_word("--zzzzzzzz", words), "");
    EXPECT_EQ(nearest_word("x", std::vector<std::string>{}), "");
}

}  // namespace
