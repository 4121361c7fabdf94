// The sigil file parser: line syntax, entries, parse diagnostics, captured
// fields and route records.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sigil_test_util.h"

namespace {

using namespace sigiltest;
using namespace std::string_literals;

// One table row: the text to parse, the mode passed to the parser, the expected result, the
// expected entries written as [section] key=value @line, and the expected diagnostics.
struct ParseCase {
    const char *name;
    std::string text;  // prefixed with kValidHead (three lines) when `head`
    bool head;
    // Modes 1 and 4 make unknown fields errors; every other value tested keeps them as warnings.
    uint32_t mode;
    bool ok;
    std::vector<std::string> entries;  // behind the head's entries
    // Each diagnostic is severity, kind code, line, a number that is 1 on line diagnostics and 0
    // on file-level ones, and message. Kind 3 is missing_required, as in the format check.
    std::vector<Diag> diags;
};

// Warning text for the top-level key a, which is not a known field; kind 5 is unknown_field.
const std::string kUnknownA = "unknown top-level field 'a'";
// Syntax error of kind 1. A header with text after its bracket, an empty [] and an unclosed [abc
// are all rejected, while [ ] trims to the empty name and returns to the top level.
const std::string kBadHeader = "invalid section header";

// Keys and values are trimmed of spaces, tabs and CR, while line numbers still count blank and
// comment lines. Only the first = splits a line. Duplicates are found within a section even when
// it is reopened; web_route.03 is a separate section from web_route.3, and duplicates are not
// stored. A NUL byte ends the text. A byte order mark stays part of the first key, so format is
// missing.
const ParseCase kParseCases[] = {
    {"EmptyFileRunsValidator", "", false, 0, false, {}, {{E, 3, 0, 0, kFormatMissing}}},
    {"BlankAndCommentLinesOnly",
     "  \t\n# note\n   # indented\n\n\r\n",
     false,
     0,
     false,
     {},
     {{E, 3, 0, 0, kFormatMissing}}},
    {"TrimmingCrLfAndLineNumbers",
     "  format\t=\tqel.sigil.v1 \r\nravuzo_scope=local\r\n \t \r\n#c\r\n"
     "semantic_hash = 0123456789ABCDEF\r\n",
     false,
     0,
     true,
     {"[] format=qel.sigil.v1 @1", "[] ravuzo_scope=local @2",
      "[] semantic_hash=0123456789ABCDEF @5"},
     {}},
    {"LastLineWithoutLineFeed",
     "format=qel.sigil.v1\nravuzo_scope=local\nsemantic_hash=0123456789abcdef",
     false,
     0,
     true,
     {"[] format=qel.sigil.v1 @1", "[] ravuzo_scope=local @2",
      "[] semantic_hash=0123456789abcdef @3"},
     {}},
    {"ValueKeepsEqualsQuotesHashAndSemicolon",
     "a = b = c\n[s]\nq = \"x y\"\nh = value # note\nsemi = a;b\n",
     true,
     0,
     true,
     {"[] a=b = c @4", "[s] q=\"x y\" @6", "[s] h=value # note @7", "[s] semi=a;b @8"},
     {{W, 5, 4, 1, kUnknownA}}},
    {"SectionHeaders",
     "[abc] # note\n[]\n[abc\n[ x ]\nk = 1\n[a]b]\nk = 2\n[ ]\na = 3\n",
     true,
     0,
     false,
     {"[x] k=1 @8", "[a]b] k=2 @10", "[] a=3 @12"},
     {{E, 1, 4, 1, kBadHeader},
      {E, 1, 5, 1, kBadHeader},
      {E, 1, 6, 1, kBadHeader},
      {W, 5, 12, 1, kUnknownA}}},
    // A parse error keeps the validator from running: no format result.
    {"MalformedLines",
     "=value\nkey =\nno equals here\n",
     false,
     0,
     false,
     {},
     {{E, 1, 1, 1, "empty key in key-value pair"},
      {E, 2, 2, 1, "empty value in key-value pair"},
      {E, 1, 3, 1, "expected key = value"}}},
    {"DuplicatesAcrossReopenedSections",
     "a = 1\na = 2\n[web_route.3]\nroute_id = r\n[other]\nx = 1\n[web_route.3]\nroute_id = s\n"
     "format = f\n[ ]\nformat = again\n[web_route.03]\nroute_id = t\n",
     true,
     0,
     false,
     {"[] a=1 @4", "[web_route.3] route_id=r @7", "[other] x=1 @9", "[web_route.3] format=f @12",
      "[web_route.03] route_id=t @16"},
     {{W, 5, 4, 1, kUnknownA},
      {E, 4, 5, 1, "duplicate key 'a' in section []"},
      {E, 4, 11, 1, "duplicate key 'route_id' in section [web_route.3]"},
      {E, 4, 14, 1, "duplicate key 'format' in section []"}}},
    {"UnknownTopLevelLenient", "a = 1\n", true, 3, true, {"[] a=1 @4"}, {{W, 5, 4, 1, kUnknownA}}},
    {"UnknownTopLevelStrict", "a = 1\n", true, 4, false, {"[] a=1 @4"}, {{E, 5, 4, 1, kUnknownA}}},
    {"DeprecatedStyleAnywhere",
     "ravuzo_style = x\n[s]\nravuzo_style = y\n",
     true,
     1,
     true,
     {"[] ravuzo_style=x @4", "[s] ravuzo_style=y @6"},
     {{W, 6, 4, 1, "deprecated top-level field 'ravuzo_style'"},
      {W, 6, 6, 1, "deprecated top-level field 'ravuzo_style'"}}},
    {"NulByteEndsText",
     "a = 1\0b = 2\nc = 3\n"s,
     true,
     0,
     true,
     {"[] a=1 @4"},
     {{W, 5, 4, 1, kUnknownA}}},
    {"NulAtLineStartEndsText",
     "a = 1\n\0c = 3\n"s,
     true,
     0,
     true,
     {"[] a=1 @4"},
     {{W, 5, 4, 1, kUnknownA}}},
    {"ByteOrderMarkJoinsFirstKey",
     "\xEF\xBB\xBF"
     "a = 1\n",
     false,
     0,
     false,
     {"[] \xEF\xBB\xBF"
      "a=1 @1"},
     {{W, 5, 1, 1,
       "unknown top-level field '\xEF\xBB\xBF"
       "a'"},
      {E, 3, 0, 0, kFormatMissing}}},
};

// Lets gtest print a failing parameter by its name instead of dumping its bytes.
void PrintTo(const ParseCase &c, std::ostream *os) { *os << c.name; }

class ParseTable : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, EntriesAndDiagnostics) {
    const ParseCase &c = GetParam();
    Doc d;
    // With head set, kValidHead is prepended, shifting the row's line numbers by three.
    parse_text(d, c.head ? std::string(kValidHead) + c.text : c.text, c.mode);
    EXPECT_EQ(d.ok, c.ok);
    // The mode is stored in the document as given.
    EXPECT_EQ(d->mode, c.mode);
    // entries_of skips the head's entries so that each row lists only its own.
    EXPECT_EQ(entries_of(d.doc, c.head ? kValidHeadEntries : 0), c.entries);
    EXPECT_EQ(diags_of(d.doc), c.diags);
}

// Test names come from each row's name, so names must be unique and valid as gtest identifiers.
INSTANTIATE_TEST_SUITE_P(Sigil, ParseTable, testing::ValuesIn(kParseCases),
                         [](const auto &p) { return std::string(p.param.name); });

TEST(SigilParse, NullArgumentsTouchNothing) {
    qel_sigil_document doc;
    // Filling with 0xAB shows whether the parser writes anything; the first and last bytes must
    // still hold the pattern after a null path.
    std::memset(&doc, 0xAB, sizeof doc);
    EXPECT_FALSE(qel_sigil_parse_file(nullptr, 0, &doc));
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&doc);
    EXPECT_EQ(bytes[0], 0xAB);
    EXPECT_EQ(bytes[sizeof doc - 1], 0xAB);
    // A null document pointer is rejected as well.
    EXPECT_FALSE(qel_sigil_parse_file("x", 0, nullptr));
}

TEST(SigilParse, MissingFileGivesOneIoDiagnostic) {
    Doc d;
    const std::string path = "/nonexistent-dir/missing.sigil";
    d.ok = qel_sigil_parse_file(path.c_str(), 2, &d.doc);
    EXPECT_FALSE(d.ok);
    EXPECT_STREQ(d->source_path, path.c_str());
    EXPECT_EQ(d->mode, 2u);
    EXPECT_EQ(diags_of(d.doc), (std::vector<Diag>{{E, QEL_SIGIL_DIAG_IO, 0, 0,
                                                   "could not read sigil metadata file '" + path +
                                                       "': No such file or directory"}}));
    EXPECT_EQ(d->entries.count, 0u);
    EXPECT_EQ(d->format, nullptr);
}

TEST(SigilParse, DirectoryIsUnreadable) {
    Doc d;
    d.ok = qel_sigil_parse_file("/tmp", 0, &d.doc);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(diags_of(d.doc),
              (std::vector<Diag>{{E, QEL_SIGIL_DIAG_IO, 0, 0,
                                  "could not read sigil metadata file '/tmp': Is a directory"}}));
}

// The message prefix plus the 413-byte path is far over 255 bytes. The message is cut inside the
// path, before the closing quote and the error text.
TEST(SigilParse, IoMessageIsCutAt255Bytes) {
    Doc d;
    const std::string path = "/nonexistent/" + std::string(400, 'p');
    qel_sigil_parse_file(path.c_str(), 0, &d.doc);
    ASSERT_EQ(d->diagnostics.count, 1u);
    const std::string message = d->diagnostics.items[0].message;
    EXPECT_EQ(message.size(), 255u);
    EXPECT_EQ(message, ("could not read sigil metadata file '" + path).substr(0, 255));
}

TEST(SigilParse, LongDuplicateKeyMessageIsCut) {
    const std::string key(300, 'k');
    Doc d;
    // The prefix duplicate key ' is 15 bytes, so the cut message keeps 240 of the 300 k characters
    // and loses the section name.
    parse_text(d, "[s]\n" + key + " = 1\n" + key + " = 2\n");
    ASSERT_EQ(d->diagnostics.count, 1u);
    const std::string message = d->diagnostics.items[0].message;
    EXPECT_EQ(message, ("duplicate key '" + key).substr(0, 255));
}

TEST(SigilParse, CapturesTopLevelValues) {
    Doc d;
    // The head supplies format, scope and semantic hash, and the two extra top-level keys are
    // captured too. Being known fields, they produce no diagnostic, so the parse succeeds.
    parse_text(d, std::string(kValidHead) + "system_hash = 00000000000000ff\nvisual_engine = v\n");
    EXPECT_TRUE(d.ok);
    EXPECT_STREQ(d->format, "qel.sigil.v1");
    EXPECT_STREQ(d->ravuzo_scope, "local");
    EXPECT_STREQ(d->semantic_hash, "0123456789abcdef");
    EXPECT_STREQ(d->system_hash, "00000000000000ff");
    EXPECT_STREQ(d->visual_engine, "v");
}

// visual_engine wins over ravuzo_style in either order. ravuzo_style is used only when it is the
// sole top-level source, and neither key is captured inside a section.
TEST(SigilParse, VisualEngineWinsOverDeprecatedStyle) {
    struct Case {
        const char *text;
        const char *engine;
    };
    const Case cases[] = {
        {"ravuzo_style = x\nvisual_engine = v\n", "v"},
        {"visual_engine = v\nravuzo_style = x\n", "v"},
        {"ravuzo_style = x\n", "x"},
        {"[s]\nravuzo_style = x\n", nullptr},
        {"[s]\nvisual_engine = v\n", nullptr},
    };
    for (const Case &c : cases) {
        Doc d;
        parse_text(d, c.text);
        if (c.engine == nullptr) {
            EXPECT_EQ(d->visual_engine, nullptr) << c.text;
        } else {
            EXPECT_STREQ(d->visual_engine, c.engine) << c.text;
        }
    }
}

// Only unsigned decimal digits count, and leading zeros are allowed. A sign, suffix or point gives
// 0, and overflow wraps, so 18446744073709551617, which is 2^64 + 1, becomes 1.
TEST(SigilParse, WebRouteCountsArePlainDecimalModulo64Bits) {
    struct Case {
        const char *value;
        uint64_t count;
    };
    const Case cases[] = {
        {"12", 12},
        {"007", 7},
        {"12a", 0},
        {"-1", 0},
        {"+3", 0},
        {"1.0", 0},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551617", 1},
    };
    for (const Case &c : cases) {
        Doc d;
        parse_text(d, "[web_routes]\nroute_count = "s + c.value + "\ngroup_count = " + c.value +
                          "\nmiddleware_count = " + c.value + "\n");
        EXPECT_EQ(d->route_count, c.count) << c.value;
        EXPECT_EQ(d->group_count, c.count) << c.value;
        EXPECT_EQ(d->middleware_count, c.count) << c.value;
    }
}

// Headers alone set the first four flags, but [web_routes] without keys does not set
// has_web_routes. Keys under a differently named section such as web_routes_x are not captured.
TEST(SigilParse, SectionFlagsAndCapturedSectionValues) {
    Doc d;
    parse_text(d,
               "[analysis_summary]\n[diff_fingerprint_context]\n[module_structural_summary]\n"
               "[compatibility_hints]\n[web_routes]\n[manifest_provenance]\n"
               "[web_routes_x]\nweb_topology_hash = nope\n"
               "[manifest_provenance]\nmanifest_format = mf\nmanifest_producer = mp\n"
               "manifest_project = mj\nother = 1\n");
    EXPECT_TRUE(d->has_analysis_summary);
    EXPECT_TRUE(d->has_diff_fingerprint_context);
    EXPECT_TRUE(d->has_module_structural_summary);
    EXPECT_TRUE(d->has_compatibility_hints);
    EXPECT_FALSE(d->has_web_routes);  // a header without keys
    EXPECT_EQ(d->web_topology_hash, nullptr);
    EXPECT_TRUE(d->has_manifest_provenance);
    EXPECT_STREQ(d->manifest_format, "mf");
    EXPECT_STREQ(d->manifest_producer, "mp");
    EXPECT_STREQ(d->manifest_project, "mj");

    Doc w;
    parse_text(w, "[web_routes]\nweb_topology_hash = 0123456789abcdef\n");
    EXPECT_TRUE(w->has_web_routes);
    EXPECT_STREQ(w->web_topology_hash, "0123456789abcdef");
    EXPECT_FALSE(w->has_analysis_summary);
}

// Formats a route as its index and its eleven fields, with - standing for a null field.
std::string route_fields(const qel_sigil_web_route &r) {
    std::string out = std::to_string(r.index) + ":";
    for (const char *f : {r.route_id, r.method, r.path, r.route_name, r.handler, r.module, r.group,
                          r.middleware, r.path_params, r.route_hash, r.source_origin}) {
        out += " ";
        out += f ? f : "-";
    }
    return out;
}

std::vector<std::string> routes_of(const qel_sigil_document &doc) {
    std::vector<std::string> out;
    for (uint64_t i = 0; i < doc.routes.count; ++i)
        out.push_back(route_fields(doc.routes.items[i]));
    return out;
}

TEST(SigilParse, RoutesInOrderOfFirstEntry) {
    Doc d;
    // Routes appear in the order their first entry is seen, so route 2 comes before route 1.
    // web_route.01 and web_route.1 are distinct sections, so no duplicate is reported, yet both
    // fill route 1 and the later route_id wins. 4294967298 is 2 modulo 2^32, so POST lands on
    // route 2. A header alone creates nothing, and empty, signed, spaced or suffixed numbers
    // create no route.
    parse_text(
        d,
        "[web_route.5]\n"  // header only: no route
        "[web_route.2]\nroute_id = two\n"
        "[web_route.1]\nroute_id = one\nmethod = GET\npath = /p\nroute_name = n\n"
        "handler = h\nmodule = m\ngroup = g\nmiddleware = mw\npath_params = pp\n"
        "route_hash = rh\nsource_origin = so\n"
        "[web_route.7]\nunknown = 1\n"  // unknown keys still create the route
        "[web_route.01]\nroute_id = one-again\n"
        "[web_route.4294967298]\nmethod = POST\n"  // 2 modulo 2^32
        "[web_route.]\nroute_id = x\n[web_route.1a]\nroute_id = x\n[web_route. 1]\nroute_id = x\n"
        "[web_route.-1]\nroute_id = x\n");
    EXPECT_EQ(routes_of(d.doc), (std::vector<std::string>{
                                    "2: two POST - - - - - - - - -",
                                    "1: one-again GET /p n h m g mw pp rh so",
                                    "7: - - - - - - - - - - -",
                                }));
}

TEST(SigilParse, RoutesAreFilledEvenWhenParsingFailed) {
    Doc d;
    // The broken line is a parse error, yet the route before it and the count after it are still
    // captured.
    parse_text(d, "[web_route.1]\nroute_id = r\nbroken line\n[web_routes]\nroute_count = 4\n");
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(routes_of(d.doc), (std::vector<std::string>{"1: r - - - - - - - - - -"}));
    EXPECT_EQ(d->route_count, 4u);
}

TEST(SigilParse, LenientModesAndStrictModes) {
    // Lenient modes include values outside the strict pair, such as 5 and 0xFFFFFFFF: the extra
    // key is a warning and the parse succeeds. Modes 1 and 4 make it an error.
    for (uint32_t mode : {0u, 2u, 3u, 5u, 0xFFFFFFFFu}) {
        Doc d;
        parse_text(d, std::string(kValidHead) + "extra = 1\n", mode);
        EXPECT_TRUE(d.ok) << mode;
        ASSERT_EQ(d->diagnostics.count, 1u);
        EXPECT_EQ(d->diagnostics.items[0].severity, W);
    }
    for (uint32_t mode : {1u, 4u}) {
        Doc d;
        parse_text(d, std::string(kValidHead) + "extra = 1\n", mode);
        EXPECT_FALSE(d.ok) << mode;
        ASSERT_EQ(d->diagnostics.count, 1u);
        EXPECT_EQ(d->diagnostics.items[0].severity, E);
    }
}

TEST(SigilParse, ParseAgainAfterDispose) {
    Doc d;
    parse_text(d, std::string(kValidHead));
    EXPECT_TRUE(d.ok);
    // After dispose the same document can be parsed again, and nothing from the first parse
    // survives. The second result has no entries and no format, only the one syntax error.
    qel_sigil_document_dispose(&d.doc);
    parse_text(d, "broken\n");
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d->entries.count, 0u);
    EXPECT_EQ(d->format, nullptr);
    EXPECT_EQ(d->diagnostics.count, 1u);
}

// The duplicate index must agree with a scan over every stored entry, also
// across many sections and keys that collide in their first bytes.
TEST(SigilParse, ManyKeysAndSectionsFindEveryDuplicate) {
    std::string text;
    for (int s = 0; s < 40; ++s) {
        text += "[sec" + std::to_string(s) + "]\n";
        for (int k = 0; k < 50; ++k) text += "key" + std::to_string(k) + " = v\n";
    }
    // Reopen every tenth section and repeat one of its keys and add a new one.
    std::vector<Diag> expected;
    uint32_t line = 40 * 51;
    for (int s = 0; s < 40; s += 10) {
        text += "[sec" + std::to_string(s) + "]\nkey7 = again\nkey50 = new\n";
        expected.push_back(
            {E, 4, line + 2, 1, "duplicate key 'key7' in section [sec" + std::to_string(s) + "]"});
        line += 3;
    }
    Doc d;
    parse_text(d, text);
    EXPECT_EQ(diags_of(d.doc), expected);
    // The repeated key7 entries are not stored, while each of the four new key50 keys is.
    EXPECT_EQ(d->entries.count, 40u * 50u + 4u);
}

}  // namespace
