// The viewer page as text: where the map goes, how the title is escaped and
// that the page reaches for nothing outside itself.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "viewer/viewer.h"

namespace {

constexpr std::string_view kDataOpen = "<script type=\"image/svg+xml\" id=\"nv-map\">";
constexpr std::string_view kStageOpen = "<main id=\"nv-stage\" aria-label=\"Database map\">";

size_t count(std::string_view text, std::string_view needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

// What stands between `open` and the next "</": the map's place in the page.
std::string_view slot(std::string_view page, std::string_view open, std::string_view close) {
    size_t start = page.find(open);
    if (start == std::string_view::npos) return "<missing>";
    start += open.size();
    size_t end = page.find(close, start);
    return page.substr(start, end - start);
}

const std::string kMap =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"512\" height=\"512\">\n"
    "  <g id=\"table_nodes\">\n"
    "    <g class=\"system-node-wrap\" data-table=\"a&lt;/script&gt;\" data-schema=\"s\">\n"
    "  </g>\n"
    "</svg>\n";

TEST(ViewerPage, CarriesTheMapVerbatimAsADataBlock) {
    std::string page = nolva::viewer::make_html(kMap, "shop");
    EXPECT_EQ(slot(page, kDataOpen, "</script>"), kMap);
    EXPECT_EQ(slot(page, kStageOpen, "</main>"), "");
    EXPECT_EQ(count(page, kMap), 1u);
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>"));
    EXPECT_TRUE(page.ends_with("</html>\n"));
}

TEST(ViewerPage, MapsThatCouldEndTheDataBlockGoInlineInstead) {
    struct Case {
        std::string_view inserted;
        bool as_data;
    };
    const Case cases[] = {
        {"<!-- edited by hand -->", false},
        {"<script>alert(1)</script>", false},
        {"<SCRIPT></ScRiPt >", false},
        {"<text>&lt;/script&gt;</text>", true},
        {"<style>/* < */</style>", true},
    };
    for (const Case &c : cases) {
        std::string svg = kMap;
        svg.insert(svg.find("  <g id"), std::string(c.inserted) + "\n");
        std::string page = nolva::viewer::make_html(svg, "t");
        EXPECT_EQ(nolva::viewer::fits_data_block(svg), c.as_data) << c.inserted;
        if (c.as_data) {
            EXPECT_EQ(slot(page, kDataOpen, "</script>"), svg) << c.inserted;
        } else {
            EXPECT_EQ(page.substr(page.find(kStageOpen) + kStageOpen.size(), svg.size()), svg) << c.inserted;
            EXPECT_NE(page.find(std::string(kDataOpen) + "</script>"), std::string::npos) << c.inserted;
        }
        EXPECT_EQ(count(page, svg), 1u) << c.inserted;
    }
}

TEST(ViewerPage, EscapesTheTitle) {
    std::string page = nolva::viewer::make_html(kMap, "a<b & \"c\" 'd' </title><script>");
    EXPECT_EQ(slot(page, "<title>", "</title>"),
              "a&lt;b &amp; &quot;c&quot; &#39;d&#39; &lt;/title&gt;&lt;script&gt;");
    EXPECT_EQ(count(page, "<title>"), 1u);
}

TEST(ViewerPage, IsSelfContainedAndRunsOnlyItsOwnScript) {
    std::string page = nolva::viewer::make_html(kMap, "shop");
    std::string_view outside = std::string_view(page).substr(0, page.find(kDataOpen));
    std::string_view rest = std::string_view(page).substr(page.find(kDataOpen) + kDataOpen.size() + kMap.size());
    for (std::string_view part : {outside, rest}) {
        // The only address anywhere is the SVG namespace; nothing is loaded.
        EXPECT_EQ(count(part, "://"), count(part, "http://www.w3.org/2000/svg"));
        EXPECT_EQ(count(part, " src="), 0u);
        EXPECT_EQ(count(part, "<link rel=\"stylesheet\""), 0u);
    }
    EXPECT_EQ(count(page, "<script>"), 1u);
    std::string_view policy = slot(page, "http-equiv=\"Content-Security-Policy\" content=\"", "\"");
    EXPECT_NE(policy.find("default-src 'none'"), std::string_view::npos);
    // Scripts: the one whose digest the policy names, nothing inline else.
    size_t at = policy.find("script-src ");
    ASSERT_NE(at, std::string_view::npos) << policy;
    std::string_view scripts = policy.substr(at, policy.find(';', at) - at);
    EXPECT_TRUE(scripts.starts_with("script-src 'sha256-")) << scripts;
    EXPECT_EQ(scripts.size(), std::string_view("script-src 'sha256-'").size() + 44) << scripts;
    EXPECT_EQ(scripts.find("unsafe"), std::string_view::npos) << scripts;
}

TEST(ViewerPage, AnEmptyMapStillMakesAPage) {
    std::string page = nolva::viewer::make_html("", "");
    EXPECT_EQ(slot(page, kDataOpen, "</script>"), "");
    EXPECT_EQ(slot(page, "<title>", "</title>"), "");
}

}  // namespace
