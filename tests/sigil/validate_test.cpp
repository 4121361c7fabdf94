// The contract validator: format, scope and hashes, numeric literals,
// consistency between sections, the web-route block, the result table and
// appending to the document.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sigil_test_util.h"

namespace {

using namespace sigiltest;

// Expected severity of a result: fixed, or the contract severity of the mode.
enum class Sev { Error, Warning, Contract };

// One expected result whose severity may still depend on the mode; resolve turns it into a
// concrete Diag.
struct Expect {
    Sev sev;
    uint32_t kind;
    uint32_t line;
    uint32_t column;
    std::string message;
};

struct ValidateCase {
    const char *name;
    std::string text;  // parsed leniently, then validated in each mode
    // Only these modes are validated; the higher-format cases split modes 0, 2, 3 from 1, 4.
    std::vector<uint32_t> modes;
    std::vector<Expect> results;
};

// Every mode the tests exercise; strict() treats 1 and 4 as strict and the rest as lenient.
const std::vector<uint32_t> kAllModes = {0, 1, 2, 3, 4};
constexpr uint32_t kType = QEL_SIGIL_DIAG_TYPE;
constexpr uint32_t kMissing = QEL_SIGIL_DIAG_MISSING_REQUIRED;
constexpr uint32_t kSchema = QEL_SIGIL_DIAG_SCHEMA_MISMATCH;
constexpr uint32_t kDuplicate = QEL_SIGIL_DIAG_DUPLICATE_KEY;

std::string head(std::string rest = "") { return std::string(kValidHead) + rest; }

// A "[web_route.N]" block that meets the contract, with some fields changed;
// an empty value leaves the field out.
std::string route(int n, const std::map<std::string, std::string> &changes = {}) {
    // Held in a std::map, so the block's lines come out in alphabetical key order (handler,
    // method, module, path, route_hash, route_id, source_origin), not in the order listed here.
    std::map<std::string, std::string> fields = {
        {"route_id", "r" + std::to_string(n)},
        {"method", "GET"},
        {"path", "/p"},
        {"handler", "h"},
        {"module", "m"},
        {"route_hash", "0123456789abcdef"},
        {"source_origin", "native"},
    };
    // Changes override the defaults or add keys; a change to "" is dropped at the loop below,
    // which is how a field is left out.
    for (const auto &[k, v] : changes) fields[k] = v;
    std::string out = "[web_route." + std::to_string(n) + "]\n";
    for (const auto &[k, v] : fields) {
        if (!v.empty()) out += k + " = " + v + "\n";
    }
    return out;
}

// Without this section header the validator ignores all [web_route.N] blocks, as
// RoutesIgnoredWithoutWebRoutesSection shows.
std::string web_routes(int count) {
    return "[web_routes]\nroute_count = " + std::to_string(count) + "\n";
}

Expect per_route(uint32_t kind, const std::string &message) {
    return {Sev::Contract, kind, 0, 1, message};
}

// NumericRuleInFixedOrder shows that results follow the validator's rule order rather than text
// order. The line-20 module_count comes first and the line-5 middleware_count comes last. The
// line-21 unchecked_count is never reported. In ModuleCountsCompareModulo64Bits,
// 18446744073709551617 is 2^64 + 1 and compares equal to 1. In RouteCountZeroIsNotCompared, a
// route_count of 0 skips the section-count check. RouteFieldForms accepts only uppercase methods
// and exact native, manifest or merged origins, and an absent source_origin.
const ValidateCase kValidateCases[] = {
    {"Valid", head(), kAllModes, {}},
    {"FormatMissingSkipsScopeRule",
     "module_count = x\n",
     kAllModes,
     {{Sev::Error, kMissing, 0, 0, kFormatMissing},
      {Sev::Contract, kType, 1, 1, numeric("module_count")}}},
    {"HigherFormatFallsBackWhenLenient",
     "format = qel.sigil.v2\nravuzo_scope = local\nsemantic_hash = bad\n",
     {0, 2, 3},
     {{Sev::Warning, kSchema, 0, 0, kFormatHigher}, {Sev::Contract, kMissing, 0, 0, kLocalHash}}},
    {"HigherFormatUnsupportedWhenStrict",
     "format = qel.sigil.v12\nravuzo_scope = local\nsemantic_hash = bad\n",
     {1, 4},
     {{Sev::Error, kSchema, 0, 0, kFormatUnsupported},
      {Sev::Contract, kMissing, 0, 0, kLocalHash}}},
    {"ScopeIsCaseSensitive",
     "format = qel.sigil.v1\nravuzo_scope = Local\n",
     kAllModes,
     {{Sev::Error, kType, 0, 0, kScopeInvalid}}},
    {"ScopeMissing",
     "format = qel.sigil.v1\n",
     kAllModes,
     {{Sev::Error, kMissing, 0, 0, kScopeMissing}}},
    {"SystemScopeNeedsSystemHash",
     "format = qel.sigil.v1\nravuzo_scope = system\nsemantic_hash = 0123456789abcdef\n",
     kAllModes,
     {{Sev::Contract, kMissing, 0, 0, kSystemHash}}},
    {"SystemScopeIgnoresSemanticHash",
     "format = qel.sigil.v1\nravuzo_scope = system\nsystem_hash = ABCDEFabcdef0123\nsemantic_hash "
     "= x\n",
     kAllModes,
     {}},
    {"NumericRuleInFixedOrder",
     head("[web_routes]\nmiddleware_count = x\ngroup_count = -2\nroute_count = 1.5\n"
          "[module_structural_summary]\nmodule_count = many\n[ ]\n"
          "internal_symbol_count = a\nexported_symbol_count = a\npublic_symbol_count = a\n"
          "cross_module_type_refs = a\ncross_module_type_ref_count = a\ncross_module_calls = a\n"
          "cross_module_call_count = a\nimport_edges = many\nimport_edge_count = 1 2\n"
          "module_count = 0x1\nunchecked_count = z\n"),
     kAllModes,
     {{Sev::Contract, kType, 20, 1, numeric("module_count")},
      {Sev::Contract, kType, 19, 1, numeric("import_edge_count")},
      {Sev::Contract, kType, 18, 1, numeric("import_edges")},
      {Sev::Contract, kType, 17, 1, numeric("cross_module_call_count")},
      {Sev::Contract, kType, 16, 1, numeric("cross_module_calls")},
      {Sev::Contract, kType, 15, 1, numeric("cross_module_type_ref_count")},
      {Sev::Contract, kType, 14, 1, numeric("cross_module_type_refs")},
      {Sev::Contract, kType, 13, 1, numeric("public_symbol_count")},
      {Sev::Contract, kType, 12, 1, numeric("exported_symbol_count")},
      {Sev::Contract, kType, 11, 1, numeric("internal_symbol_count")},
      {Sev::Contract, kType, 9, 1, numeric("[module_structural_summary].module_count")},
      {Sev::Contract, kType, 7, 1, numeric("[web_routes].route_count")},
      {Sev::Contract, kType, 6, 1, numeric("[web_routes].group_count")},
      {Sev::Contract, kType, 5, 1, numeric("[web_routes].middleware_count")}}},
    {"ModuleCountsAgreeNumerically",
     head("module_count = 12\n[module_structural_summary]\nmodule_count = 012\n"),
     kAllModes,
     {}},
    {"ModuleCountsDiffer",
     head("module_count = 12\n[module_structural_summary]\nmodule_count = 13\n"),
     kAllModes,
     {{Sev::Contract, kType, 6, 1, kModuleCountMismatch}}},
    {"ModuleCountsCompareModulo64Bits",
     head("module_count = 1\n[module_structural_summary]\nmodule_count = 18446744073709551617\n"),
     kAllModes,
     {}},
    {"InvalidModuleCountIsNotCompared",
     head("module_count = -1\n[module_structural_summary]\nmodule_count = 3\n"),
     kAllModes,
     {{Sev::Contract, kType, 4, 1, numeric("module_count")}}},
    {"AnalysisScopeDiffers",
     head("[analysis_summary]\nscope = system\n"),
     kAllModes,
     {{Sev::Contract, kType, 5, 1, kScopeMismatch}}},
    {"EqualInvalidScopesAgree",
     "format = qel.sigil.v1\nravuzo_scope = Local\n[analysis_summary]\nscope = Local\n",
     kAllModes,
     {{Sev::Error, kType, 0, 0, kScopeInvalid}}},
    {"ScopeDiffersFromInvalidScope",
     "format = qel.sigil.v1\nravuzo_scope = Local\n[analysis_summary]\nscope = local\n",
     kAllModes,
     {{Sev::Error, kType, 0, 0, kScopeInvalid}, {Sev::Contract, kType, 4, 1, kScopeMismatch}}},
    {"ResolutionStatusDiffers",
     head("module_resolution_status = ok\n[module_structural_summary]\nmodule_resolution_status = "
          "partial\n"),
     kAllModes,
     {{Sev::Contract, kType, 6, 1, kResolutionMismatch}}},
    // Web routes.
    {"RoutesIgnoredWithoutWebRoutesSection",
     head(route(1, {{"method", "get"}}) + "[web_route.2]\nx = 1\n"),
     kAllModes,
     {}},
    {"RouteCountMismatch",
     head(web_routes(2) + route(1) + route(2) + route(3)),
     kAllModes,
     {{Sev::Contract, kType, 0, 0, kRouteCount}}},
    {"RouteCountZeroIsNotCompared",
     head(web_routes(0) + route(1) + route(2) + route(3)),
     kAllModes,
     {}},
    {"RouteWithoutFields",
     head(web_routes(1) + "[web_route.1]\nother = x\n"),
     kAllModes,
     {per_route(kMissing, kNoRouteId), per_route(kMissing, kNoMethod), per_route(kMissing, kNoPath),
      per_route(kMissing, kNoHandler), per_route(kMissing, kNoModule),
      per_route(kMissing, kBadRouteHash)}},
    {"RouteFieldForms",
     head(web_routes(8) + route(1, {{"method", "get"}}) + route(2, {{"method", "GETS"}}) +
          route(3, {{"method", "ANY"}, {"source_origin", ""}}) + route(4, {{"path", "api/users"}}) +
          route(5, {{"path", "/"}, {"source_origin", "manifest"}}) +
          route(6, {{"route_hash", "0123456789abcde"}}) + route(7, {{"source_origin", "Native"}}) +
          route(8, {{"method", "UNKNOWN"}, {"source_origin", "merged"}})),
     kAllModes,
     {per_route(kType, kBadMethod), per_route(kType, kBadMethod), per_route(kType, kBadPath),
      per_route(kMissing, kBadRouteHash), per_route(kType, kBadOrigin)}},
    {"DuplicateRouteIdsOnePerPair",
     head(web_routes(6) + route(1, {{"route_id", "same"}}) + route(2, {{"route_id", "same"}}) +
          route(3, {{"route_id", "same"}}) + route(4) + route(5, {{"route_id", ""}}) +
          route(6, {{"route_id", ""}})),
     kAllModes,
     {per_route(kDuplicate, kDuplicateRouteId), per_route(kDuplicate, kDuplicateRouteId),
      per_route(kDuplicate, kDuplicateRouteId), per_route(kMissing, kNoRouteId),
      per_route(kMissing, kNoRouteId)}},
    {"TopologyHashTooLong",
     head("[web_routes]\nweb_topology_hash = 0123456789abcdef0\n"),
     kAllModes,
     {{Sev::Contract, kType, 0, 0, kTopologyHash}}},
    {"TopologyHashNotHex",
     head("[web_routes]\nweb_topology_hash = 0123456789abcdeg\n"),
     kAllModes,
     {{Sev::Contract, kType, 0, 0, kTopologyHash}}},
    {"TopologyHashValid",
     head("[web_routes]\nweb_topology_hash = 0123456789ABCDEF\n"),
     kAllModes,
     {}},
};

// Modes 1 and 4 make contract findings errors and reject higher format versions; the other modes
// report them as warnings.
bool strict(uint32_t mode) { return mode == 1 || mode == 4; }

// Turns each Expect into a Diag for one mode: Contract becomes E when strict and W otherwise. For
// example, per_route(kMissing, kNoMethod) becomes {E, kMissing, 0, 1, kNoMethod} in mode 4 and the
// same with W in mode 0.
std::vector<Diag> resolve(const std::vector<Expect> &expected, uint32_t mode) {
    std::vector<Diag> out;
    for (const Expect &x : expected) {
        const uint32_t sev = x.sev == Sev::Error     ? E
                             : x.sev == Sev::Warning ? W
                             : strict(mode)          ? E
                                                     : W;
        out.push_back({sev, x.kind, x.line, x.column, x.message});
    }
    return out;
}

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const ValidateCase &c, std::ostream *os) { *os << c.name; }

class ValidateTable : public testing::TestWithParam<ValidateCase> {};

// The text is parsed once in mode 0 and the same document is validated in each listed mode;
// collect does not change the document, so the runs do not affect one another.
TEST_P(ValidateTable, ResultsPerMode) {
    const ValidateCase &c = GetParam();
    Doc d;
    parse_text(d, c.text, 0);
    for (uint32_t mode : c.modes) {
        qel_sigil_validation_table table;
        ASSERT_TRUE(qel_sigil_validate_collect(&d.doc, mode, &table));
        EXPECT_EQ(results_of(table), resolve(c.results, mode)) << "mode " << mode;
    }
}

// The case name becomes the test name suffix, so every name in kValidateCases must be unique and a
// valid identifier.
INSTANTIATE_TEST_SUITE_P(Sigil, ValidateTable, testing::ValuesIn(kValidateCases),
                         [](const auto &p) { return std::string(p.param.name); });

// Whatever the spelling, the first result must be the unsupported-format error in every mode,
// including the lenient modes in which qel.sigil.v2 falls back.
TEST(SigilValidate, FormatSpellingsThatAreNeverAccepted) {
    for (const char *format :
         {"qel.sigil.v01", "qel.sigil.v0", "qel.sigil.v", "QEL.SIGIL.V1", "qel.sigil.v1.0",
          "qel.sigil.v2beta", "qel.sigil.v4294967297", "qel.sigil.v1 ", "xqel.sigil.v1"}) {
        qel_sigil_document doc{};
        // A writable buffer, because the format field takes a non-const char pointer; every
        // spelling listed fits in 32 bytes.
        char value[32];
        std::strcpy(value, format);
        doc.format = value;
        for (uint32_t mode : kAllModes) {
            qel_sigil_validation_table table;
            qel_sigil_validate_collect(&doc, mode, &table);
            ASSERT_GE(table.count, 1u);
            EXPECT_EQ(results_of(table)[0], (Diag{E, kSchema, 0, 0, kFormatUnsupported}))
                << format << " mode " << mode;
        }
    }
}

// Only exactly 16 hex digits, in any letter case, pass. Each failure gives a single mode-0
// warning. The junk system_hash shows that local scope never checks it.
TEST(SigilValidate, SemanticHashForms) {
    struct Case {
        const char *hash;
        bool valid;
    };
    for (Case c : {Case{"0123456789abcdef", true}, Case{"0123456789ABCDEF", true},
                   Case{"aBcDeF0123456789", true}, Case{"0123456789abcde", false},
                   Case{"0123456789abcdef0", false}, Case{"0x23456789abcdef", false},
                   Case{"01234567 9abcdef", false}, Case{"0123456789abcdeg", false}}) {
        Doc d;
        parse_text(d, "format = qel.sigil.v1\nravuzo_scope = local\nsemantic_hash = " +
                          std::string(c.hash) + "\nsystem_hash = whatever\n");
        qel_sigil_validation_table table;
        qel_sigil_validate_collect(&d.doc, 0, &table);
        const std::vector<Diag> expected =
            c.valid ? std::vector<Diag>{} : std::vector<Diag>{{W, kMissing, 0, 0, kLocalHash}};
        EXPECT_EQ(results_of(table), expected) << c.hash;
    }
}

// The table is filled with 0x5A first, so an unchanged count proves a null document leaves the
// table unwritten.
TEST(SigilValidate, NullArgumentsTouchNothing) {
    qel_sigil_validation_table table;
    std::memset(&table, 0x5A, sizeof table);
    qel_sigil_document doc{};
    EXPECT_FALSE(qel_sigil_validate_collect(nullptr, 0, &table));
    EXPECT_EQ(table.count, 0x5A5A5A5A5A5A5A5Aull);
    EXPECT_FALSE(qel_sigil_validate_collect(&doc, 0, nullptr));
    EXPECT_FALSE(qel_sigil_validate(nullptr, 0));
}

// The text lacks ravuzo_scope, so collect yields exactly one result. The test checks that collect
// clears the whole table (message tail and unused slots) and appends nothing to the document's
// diagnostics.
TEST(SigilValidate, CollectZeroesTheTableAndLeavesTheDocument) {
    Doc d;
    parse_text(d, "format = qel.sigil.v1\n");
    const uint64_t before = d->diagnostics.count;
    qel_sigil_validation_table table;
    std::memset(&table, 0x5A, sizeof table);
    ASSERT_TRUE(qel_sigil_validate_collect(&d.doc, 0, &table));
    EXPECT_EQ(d->diagnostics.count, before);
    ASSERT_EQ(table.count, 1u);
    const qel_sigil_validation_result &r = table.results[0];
    const size_t len = std::strlen(r.message);
    for (size_t i = len; i < sizeof r.message; ++i) ASSERT_EQ(r.message[i], 0) << i;
    const qel_sigil_validation_result zero{};
    // Starts at 1 because slot 0 holds the single result.
    for (size_t i = 1; i < QEL_SIGIL_VALIDATION_MAX_RESULTS; ++i) {
        ASSERT_EQ(std::memcmp(&table.results[i], &zero, sizeof zero), 0) << i;
    }
}

// 200 field-less routes give 1200 findings; the table keeps the first 128
// and validate appends exactly those.
TEST(SigilValidate, TableKeepsTheFirst128Results) {
    // 200 field-less routes with six findings each give 1200 findings, capped at 128. Since 128 =
    // 21 × 6 + 2, the last two kept are route 22's missing route_id and method.
    std::string text = head(web_routes(200));
    for (int i = 1; i <= 200; ++i) text += "[web_route." + std::to_string(i) + "]\nx = 1\n";
    Doc d;
    parse_text(d, text, 0);
    EXPECT_TRUE(d.ok);  // lenient: warnings only
    qel_sigil_validation_table table;
    ASSERT_TRUE(qel_sigil_validate_collect(&d.doc, 1, &table));
    ASSERT_EQ(table.count, 128u);
    const std::string per_route_messages[] = {kNoRouteId, kNoMethod, kNoPath,
                                              kNoHandler, kNoModule, kBadRouteHash};
    for (size_t i = 0; i < 128; ++i)
        EXPECT_EQ(table.results[i].message, per_route_messages[i % 6]) << i;
    // These 128 were appended by the mode-0 parse itself; collect added none.
    EXPECT_EQ(d->diagnostics.count, 128u);
}

// The mode-0 parse gives two warnings. A mode-0 validate appends only the scope mismatch again, as
// a warning, and returns true. Mode 4 appends it as an error and returns false. A later mode-0
// call still returns false because an error is already recorded.
TEST(SigilValidate, ValidatingTwiceAppendsTwice) {
    Doc d;
    parse_text(d, head("extra = 1\n[analysis_summary]\nscope = system\n"), 0);
    ASSERT_TRUE(d.ok);
    const std::vector<Diag> parsed = diags_of(d.doc);
    ASSERT_EQ(parsed.size(), 2u);  // unknown field, then the scope mismatch
    EXPECT_TRUE(qel_sigil_validate(&d.doc, 0));
    std::vector<Diag> expected = parsed;
    expected.push_back(parsed[1]);
    EXPECT_EQ(diags_of(d.doc), expected);
    EXPECT_FALSE(qel_sigil_validate(&d.doc, 4));  // the same finding is an error now
    expected.push_back({E, kType, 6, 1, kScopeMismatch});
    EXPECT_EQ(diags_of(d.doc), expected);
    EXPECT_FALSE(qel_sigil_validate(&d.doc, 0));  // the earlier error stays
}

// The line without '=' is a parse error. Validate then returns false and the diagnostic count
// stays at 1.
TEST(SigilValidate, EarlierParseErrorMakesValidateFail) {
    Doc d;
    parse_text(d, head("broken\n"), 0);
    EXPECT_FALSE(d.ok);
    EXPECT_FALSE(qel_sigil_validate(&d.doc, 0));
    EXPECT_EQ(d->diagnostics.count, 1u);
}

// With the same text, only the strict modes 1 and 4 make the parse fail, and every mode records
// exactly one diagnostic.
TEST(SigilValidate, ContractFindingsFailOnlyStrictParses) {
    const std::string text =
        head(web_routes(1) + route(1, {{"method", "get"}}) + "[s]\nmodule_count = x\n");
    for (uint32_t mode : kAllModes) {
        Doc d;
        parse_text(d, text, mode);
        EXPECT_EQ(d.ok, !strict(mode)) << mode;
        EXPECT_EQ(d->diagnostics.count, 1u) << mode;
    }
}

// Among thousands of routes every repeated identifier is found, once per
// pair, wherever the two routes stand.
TEST(SigilValidate, RepeatedRouteIdsAmongManyRoutes) {
    // Routes are numbered from 0 here, so the repeated identifiers stand 3990 routes apart; route
    // 3999 reuses r5.
    constexpr int kRoutes = 4000;
    std::string text = head(web_routes(kRoutes));
    for (int i = 0; i < kRoutes; ++i) {
        // Identifiers 0 to 8 are used by route i and route i + 3990, and
        // identifier 5 a third time by the last route: 8 + 3 pairs.
        const int id = i == kRoutes - 1 ? 5 : i % 3990;
        text += route(i, {{"route_id", "r" + std::to_string(id)}});
    }
    Doc d;
    parse_text(d, text, 0);
    qel_sigil_validation_table table;
    ASSERT_TRUE(qel_sigil_validate_collect(&d.doc, 0, &table));
    // 11 results: 8 identifiers used twice give one pair each, and r5 used three times gives 3
    // pairs; all are warnings because the mode is 0.
    EXPECT_EQ(results_of(table),
              std::vector<Diag>(11, Diag{W, kDuplicate, 0, 1, kDuplicateRouteId}));
}

// Hand-built documents may hold null strings where the parser never does:
// a null section or key reads as "", an entry with a null value is absent.
TEST(SigilValidate, HandBuiltDocumentWithNullStrings) {
    // Writable arrays, because the document's string fields take non-const char pointers.
    char format[] = "qel.sigil.v1";
    char scope[] = "local";
    char hash[] = "0123456789abcdef";
    char key[] = "module_count";
    char bad[] = "x";
    qel_sigil_entry entries[] = {
        {nullptr, key, bad, 3},
        {nullptr, key, nullptr, 4},
        {nullptr, nullptr, bad, 5},
    };
    qel_sigil_web_route routes[1] = {};
    qel_sigil_document doc{};
    doc.format = format;
    doc.ravuzo_scope = scope;
    doc.semantic_hash = hash;
    doc.entries = {entries, 3, 3};
    doc.has_web_routes = true;
    // Equal to the single route, so no route-count mismatch is reported.
    doc.route_count = 1;
    doc.routes = {routes, 1, 1};
    qel_sigil_validation_table table;
    ASSERT_TRUE(qel_sigil_validate_collect(&doc, 0, &table));
    EXPECT_EQ(results_of(table), (std::vector<Diag>{{W, kType, 3, 1, numeric("module_count")},
                                                    {W, kMissing, 0, 1, kNoRouteId},
                                                    {W, kMissing, 0, 1, kNoMethod},
                                                    {W, kMissing, 0, 1, kNoPath},
                                                    {W, kMissing, 0, 1, kNoHandler},
                                                    {W, kMissing, 0, 1, kNoModule},
                                                    {W, kMissing, 0, 1, kBadRouteHash}}));
}

}  // namespace
