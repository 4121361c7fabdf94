// The viewer page as text: the map it carries comes back byte for byte, the
// title is escaped and the page reaches for nothing outside itself.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "viewer/map_parts.h"
#include "viewer/packing.h"
#include "viewer/viewer.h"

namespace {

// Opening of the element carrying the packed base drawing; the damage test finds that block's
// closing tag from here.
constexpr std::string_view kBaseOpen = "<script type=\"application/gzip\" id=\"nv-map\"";
// Opening of each block of packed column orbits; counting it tells how many blocks the page split
// the orbits into.
constexpr std::string_view kBlockOpen = "<script type=\"application/gzip\" class=\"nv-map-columns\"";

size_t count(std::string_view text, std::string_view needle) {
    size_t n = 0;
    // Overlapping matches count too, since the next search starts one byte after a match rather
    // than after its end: "aaa" holds "aa" twice.
    for (size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

// What stands between `open` and the next `close`.
std::string_view slot(std::string_view page, std::string_view open, std::string_view close) {
    size_t start = page.find(open);
    // A missing opening yields this marker, which none of the expected values equals.
    if (start == std::string_view::npos) return "<missing>";
    start += open.size();
    size_t end = page.find(close, start);
    // If close is absent, end is npos and substr keeps the rest of the page.
    return page.substr(start, end - start);
}

// A table's run as the library lays it out; `columns` orbits or none.
std::string table(int i, int columns) {
    std::string name = "t" + std::to_string(i);
    // The head group holds only the main circle; orbit and column runs follow outside it, then the
    // name label.
    std::string run = "\n    <g class=\"system-node-wrap\" data-table=\"" + name + "\" data-schema=\"s\">\n"
                      "      <circle class=\"node-main\" cx=\"1.00\" cy=\"2.00\" r=\"3.00\"/>\n    </g>";
    // With zero columns no orbit circle is written at all, so the packer has nothing to split off
    // for this table.
    if (columns > 0) {
        run += "\n      <circle class=\"col-orbit\" cx=\"1.00\" cy=\"2.00\" r=\"9.00\"/>";
        for (int c = 0; c < columns; ++c) {
            run += "\n    <g class=\"system-column-wrap\" data-table=\"" + name + "\" data-column-name=\"c" +
                   std::to_string(c) + "\">\n      <circle class=\"col-reg\" cx=\"1.00\" cy=\"2.00\" r=\"2.00\"/>\n    </g>";
        }
    }
    return run + "\n    <text class=\"hash\" x=\"1.00\" y=\"2.00\">" + name + "</text>";
}

std::string map_of(std::string tables) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"512\" height=\"512\">\n"
           "  <g id=\"fk_edges\">\n  </g>\n  <g id=\"table_nodes\">" +
           tables + "\n  </g>\n</svg>\n";
}

std::string many_tables(int n) {
    std::string runs;
    // Every third table has no orbits and the others have one to seven columns; i=4, for example,
    // gives 1+4%7=5 columns.
    for (int i = 0; i < n; ++i) runs += table(i, i % 3 == 0 ? 0 : 1 + i % 7);
    return map_of(runs);
}

TEST(ViewerPage, CarriesEveryMapBackByteForByte) {
    // The three tables have three columns, none and one, and all their orbits fit in exactly one
    // block.
    const std::string hand = map_of(table(0, 3) + table(1, 0) + table(2, 1));
    std::string label_in_head = hand;
    // This puts an extra name text inside the first head group, before its closing tag, and the
    // case expects the map carried whole with no orbit blocks.
    label_in_head.insert(label_in_head.find("\n    </g>"), "\n    <text class=\"hash\">x</text>");
    struct Case {
        std::string_view what;
        std::string svg;
        int blocks;  // of column orbits; -1: more than one
    };
    const Case cases[] = {
        {"tables with and without orbits", hand, 1},
        {"thousands of tables, orbits in several blocks", many_tables(6000), -1},
        {"a name label inside a head: carried whole", label_in_head, 0},
        {"no table has orbits", map_of(table(0, 0) + table(1, 0)), 0},
        {"a NUL byte in a table's orbits", map_of(table(0, 2) + table(1, 1)).insert(200, 1, '\0'), 0},
        {"a comment and a script", "<svg><!-- x --><script>alert(1)</script></svg>", 0},
        {"text that would end a script element", "<svg><text>&lt;/script&gt;</text></script></svg>", 0},
        {"no table group", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n", 0},
        {"nothing at all", "", 0},
        {"bytes that are not text", std::string("\0\xff\x80<svg>\r\n", 10), 0},
    };
    for (const Case &c : cases) {
        std::string page = nolva::viewer::make_html(c.svg, "t");
        size_t blocks = count(page, kBlockOpen);
        // A negative expectation asks only for more than one block, leaving the exact split of
        // 6000 tables to the packer.
        if (c.blocks < 0) {
            EXPECT_GT(blocks, 1u) << c.what;
        } else {
            EXPECT_EQ(blocks, static_cast<size_t>(c.blocks)) << c.what;
        }
        // Every case must round-trip, including empty and non-text input.
        std::optional<std::string> back = nolva::viewer::extract_map(page);
        ASSERT_TRUE(back.has_value()) << c.what;
        EXPECT_EQ(*back, c.svg) << c.what;
        // The map is in the page only packed.
        if (c.svg.size() > 16) {
            EXPECT_EQ(page.find(c.svg), std::string::npos) << c.what;
        }
    }
}

TEST(ViewerPage, PacksALargeMapToAFractionOfItsSize) {
    std::string svg = many_tables(6000);
    std::string page = nolva::viewer::make_html(svg, "t");
    // The 6000 similar table runs compress well, so the whole page, markup included, must stay
    // under a quarter of the raw SVG.
    EXPECT_LT(page.size(), svg.size() / 4);
}

TEST(ViewerPage, ADamagedPageGivesNoMap) {
    std::string svg = many_tables(6000);
    // One key is added just before the edge group closes, so that the page also has a keys block
    // that can be dropped below.
    svg.insert(svg.find("\n  </g>\n  <g id=\"table_nodes\">"),
               "\n    <g class=\"system-edge-wrap\" data-fk-from=\"s.t0\" data-fk-to=\"s.t1\">\n"
               "      <line class=\"call\" x1=\"1.00\" y1=\"2.00\" x2=\"1.00\" y2=\"2.00\"/>\n    </g>");
    std::string page = nolva::viewer::make_html(svg, "t");
    // The undamaged page must round-trip first, so each failure below comes from its damage alone.
    ASSERT_EQ(nolva::viewer::extract_map(page), svg);
    std::string truncated = page;
    // This removes four bytes starting eight bytes before the base block's closing tag, cutting
    // into its packed data.
    truncated.erase(truncated.find("</script>", truncated.find(kBaseOpen)) - 8, 4);
    // A block of orbits, of tables or of keys gone.
    std::vector<std::string> dropped;
    for (std::string_view cls : {"nv-map-columns", "nv-map-tables", "nv-map-keys"}) {
        std::string damaged = page;
        // Missing blocks are skipped here, but the size check after the loop requires that all
        // three were found.
        size_t block = damaged.find("class=\"" + std::string(cls) + "\"");
        if (block == std::string::npos) continue;
        block = damaged.rfind("<script", block);
        // The erase runs from "<script" through "</script>\n", which is ten characters, so the
        // block goes together with its newline.
        damaged.erase(block, damaged.find("</script>\n", block) + 10 - block);
        dropped.push_back(damaged);
    }
    EXPECT_EQ(dropped.size(), 3u);
    std::string unplaced = page;
    // The 17 replaced characters are the attribute name with its space, equals sign and quote, so
    // the result only puts a 9 in front of the recorded value.
    unplaced.replace(unplaced.find(" data-tables-at=\""), 17, " data-tables-at=\"9");
    dropped.push_back(unplaced);
    dropped.push_back("<html></html>");
    dropped.push_back(truncated);
    for (const std::string &damaged : dropped) {
        EXPECT_FALSE(nolva::viewer::extract_map(damaged).has_value());
    }
}

// Pages written before the map travelled in layers carry it whole, or as a
// drawing and orbits; they still give it back.
TEST(ViewerPage, ReadsPagesWrittenWhole) {
    std::string svg = many_tables(40);
    // The whole-map form: a single base64 gzip block holding the entire SVG, with no layer blocks.
    std::string whole = "<!DOCTYPE html>\n<script type=\"application/gzip\" id=\"nv-map\" data-encoding=\"base64\">";
    nolva::viewer::append_packed(whole, svg);
    whole += "</script>\n</html>\n";
    std::optional<std::string> back = nolva::viewer::extract_map(whole);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, svg);

    std::optional<nolva::viewer::MapParts> parts = nolva::viewer::split_map(svg);
    ASSERT_TRUE(parts.has_value());
    std::string two = "<script type=\"application/gzip\" id=\"nv-map\" data-encoding=\"base64\">";
    nolva::viewer::append_packed(two, parts->base);
    // The block starts at table 0 and counts all 40 tables.
    two += "</script>\n<script type=\"application/gzip\" class=\"nv-map-columns\" data-encoding=\"base64\" "
           "data-first=\"0\" data-count=\"40\">";
    std::string orbits;
    for (size_t i = 0; i < parts->columns.size(); ++i) {
        // Entries are joined with NUL separators, with none after the last entry.
        if (i) orbits += '\0';
        orbits += parts->columns[i];
    }
    nolva::viewer::append_packed(two, orbits);
    two += "</script>\n";
    back = nolva::viewer::extract_map(two);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, svg);
}

TEST(ViewerPage, SplitsOnlyWhatJoinsBack) {
    std::string svg = many_tables(30);
    std::optional<nolva::viewer::MapParts> parts = nolva::viewer::split_map(svg);
    ASSERT_TRUE(parts.has_value());
    // There is one entry per table, including the tables without orbits.
    EXPECT_EQ(parts->columns.size(), 30u);
    // The base keeps no orbit circle, because all of them went into the column entries.
    EXPECT_EQ(parts->base.find("col-orbit"), std::string::npos);
    EXPECT_EQ(nolva::viewer::join_map(parts->base, parts->columns), svg);
    // One table too few or too many: no join.
    std::span<const std::string_view> all(parts->columns);
    // join_map checks the entry count against the tables in the base, so 29 entries for 30 tables
    // are refused.
    EXPECT_FALSE(nolva::viewer::join_map(parts->base, all.first(29)).has_value());
    std::vector<std::string_view> more(all.begin(), all.end());
    more.push_back("x");
    EXPECT_FALSE(nolva::viewer::join_map(parts->base, more).has_value());
}

TEST(ViewerPage, EscapesTheTitle) {
    std::string page = nolva::viewer::make_html(map_of(table(0, 1)), "a<b & \"c\" 'd' </title><script>");
    EXPECT_EQ(slot(page, "<title>", "</title>"),
              "a&lt;b &amp; &quot;c&quot; &#39;d&#39; &lt;/title&gt;&lt;script&gt;");
    // A single title opening shows that the escaped text did not open another title.
    EXPECT_EQ(count(page, "<title>"), 1u);
}

TEST(ViewerPage, IsSelfContainedAndRunsOnlyItsOwnScript) {
    std::string page = nolva::viewer::make_html(map_of(table(0, 2) + table(1, 1)), "shop");
    // The only address anywhere is the SVG namespace; nothing is loaded.
    EXPECT_EQ(count(page, "://"), count(page, "http://www.w3.org/2000/svg"));
    EXPECT_EQ(count(page, " src="), 0u);
    EXPECT_EQ(count(page, "<link rel=\"stylesheet\""), 0u);
    // The bare <script> tag is the page's only script without a type.
    EXPECT_EQ(count(page, "<script>"), 1u);
    // Every other script element is a data block of a type nothing runs.
    EXPECT_EQ(count(page, "<script "), count(page, "<script type=\"application/gzip\""));
    // The attribute value ends at its first quote.
    std::string_view policy = slot(page, "http-equiv=\"Content-Security-Policy\" content=\"", "\"");
    EXPECT_NE(policy.find("default-src 'none'"), std::string_view::npos);
    // Scripts: the one whose digest the policy names, nothing inline else.
    size_t at = policy.find("script-src ");
    ASSERT_NE(at, std::string_view::npos) << policy;
    // This takes the script-src directive up to its ';'; if it is the last directive, find gives
    // npos and the rest of the policy is taken.
    std::string_view scripts = policy.substr(at, policy.find(';', at) - at);
    EXPECT_TRUE(scripts.starts_with("script-src 'sha256-")) << scripts;
    // A SHA-256 digest is 32 bytes, which is 44 base64 characters with padding, so the directive
    // holds exactly one hash and nothing more.
    EXPECT_EQ(scripts.size(), std::string_view("script-src 'sha256-'").size() + 44) << scripts;
    EXPECT_EQ(scripts.find("unsafe"), std::string_view::npos) << scripts;
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>"));
    EXPECT_TRUE(page.ends_with("</html>\n"));
}

}  // namespace
