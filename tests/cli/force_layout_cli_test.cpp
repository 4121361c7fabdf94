// `nolva map --layout force`: the cost told before the layout starts, the
// progress while it runs (on a terminal only), and a map identical to the
// one a plain run draws.
#include <gtest/gtest.h>

#include "cli_support.h"
#include "force_progress.h"

using namespace clitest;

namespace {

TEST(ForceCost, PairStepsFollowTheLibrarysCorrections) {
    struct Case {
        uint32_t tables, iterations;
        uint64_t pairs;
    };
    const Case cases[] = {
        {0, 300, 0},
        {5, 300, 0},  // five tables keep the ring layout
        {6, 300, 15 * 300},
        {10, 0, 45},  // 0 iterations run one
        {10, 20000, 45 * 10000},
        {100000, 300, 4999950000ULL * 300},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(nolva::cli::force_pair_steps(c.tables, c.iterations), c.pairs)
            << c.tables << " tables, " << c.iterations << " iterations";
    }
}

TEST(ForceCost, DurationsReadAsRoughFigures) {
    const std::pair<double, const char *> cases[] = {
        {0.2, "under a second"}, {40, "about 40 s"},        {89, "about 89 s"},
        {720, "about 12 min"},   {12000, "about 3 h 20 min"}, {5400, "about 1 h 30 min"},
    };
    for (const auto &[seconds, text] : cases) EXPECT_EQ(nolva::cli::about(seconds), text) << seconds;
}

TEST(ForceCost, MeasuredPairStepIsPlausible) {
    const double seconds = nolva::cli::measure_pair_step_seconds();
    EXPECT_GT(seconds, 0);
    EXPECT_LT(seconds, 1e-5);  // far slower than any machine this runs on
}

TEST(ForceLayoutCli, CostToldOnATerminalAndTheMapUnchanged) {
    TempDir dir;
    std::string sql;
    for (int i = 0; i < 12; ++i) {
        sql += "CREATE TABLE t" + std::to_string(i) + " (id INTEGER PRIMARY KEY, up INTEGER REFERENCES t" +
               std::to_string(i / 2) + "(id));\n";
    }
    make_sqlite(dir.file("db.db"), sql);
    const std::vector<std::string> base = {"map", dir.file("db.db"), "--layout", "force", "--iterations", "40"};
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = base;
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };

    Outcome shown = run_nolva_on_terminal(with({"-o", dir.file("shown.svg")}));
    ASSERT_EQ(shown.status, 0) << shown.err;
    // 12 tables: 66 pairs in each of 40 iterations.
    EXPECT_NE(shown.err.find("nolva: force layout of 12 tables, 40 iterations: 2,640 pair steps, "),
              std::string::npos)
        << shown.err;
    // A line of its own (the terminal turns its line feed into CR LF).
    const size_t told = shown.err.find(" on this machine");
    ASSERT_NE(told, std::string::npos) << shown.err;
    EXPECT_NE(std::string("\r\n").find(shown.err[told + 16]), std::string::npos) << shown.err;

    Outcome quiet = run_nolva_on_terminal(with({"-o", dir.file("quiet.svg"), "-q"}));
    ASSERT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    Outcome plain = run_nolva(with({"-o", dir.file("plain.svg")}));
    ASSERT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "");

    const std::string map = read_file(dir.file("plain.svg"));
    EXPECT_EQ(read_file(dir.file("shown.svg")), map);
    EXPECT_EQ(read_file(dir.file("quiet.svg")), map);
    EXPECT_EQ(MapView::parse(map).nodes.size(), 12u);
}

}  // namespace
