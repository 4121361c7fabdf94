// Every map must open in a viewer: documents built from hostile names (XML
// specials, quotes, control bytes, ill-formed UTF-8, "]]>", very long and
// empty strings) are parsed by libxml2 and must be well-formed, and text
// that XML can carry must arrive unchanged.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/failalloc.h"
#include "svg_test_util.h"

namespace {

using svgtest::Ctx;
using svgtest::XmlDoc;

// A map in which every caller string, and every option string, is `text`
// (ids get a suffix so that the edge has two distinct ends).
class HostileMap {
public:
    explicit HostileMap(const std::string &text) : text_(text), id1_(text + "1"), id2_(text + "2") {
        nolva_render_options o = svgtest::default_options();
        o.core_label = text_.c_str();
        o.core_sublabel = text_.c_str();
        o.schema_label_font = text_.c_str();
        o.hash_font = text_.c_str();
        o.macro_ring_dasharray = text_.c_str();
        nolva_render_init(&ctx_, &o);
        char *t = svgtest::str(text_.c_str());
        nolva_render_column cols[12];
        for (int i = 0; i < 12; ++i) {
            // The flags repeat every 3 and every 2 columns, so each of the six pairs (i % 3, i %
            // 2) occurs twice over the twelve columns. For example, column 0 gets true, false,
            // true and column 3 gets true, false, false.
            cols[i] = svgtest::column(t, t, i % 3 == 0, i % 3 == 1, i % 2 == 0, i, 0.5);
        }
        for (int i = 0; i < 2; ++i) {
            // The third argument is 50 for the first node and 130 for the second; both nodes share
            // every other string.
            nolva_render_node n = svgtest::table(i == 0 ? id1_.c_str() : id2_.c_str(), t, 50.0 + 80 * i,
                                                 60, 20);
            n.name = t;
            n.comment = t;
            n.columns = cols;
            n.column_count = 12;
            n.kind = 2;
            // Nodes are numbered in order of addition, so the first call must return 0 and the
            // second 1.
            EXPECT_EQ(nolva_render_add_node(&ctx_, &n), i);
        }
        nolva_render_edge e = svgtest::fk(id1_.c_str(), id2_.c_str());
        e.from_column = t;
        e.to_column = t;
        e.on_delete = t;
        // Both ids were added above, so the edge is accepted; this single edge is expected to
        // return 1.
        EXPECT_EQ(nolva_render_add_edge(&ctx_, &e), 1);
        nolva_render_compute_layout(&ctx_);
    }
    // Member initialisation follows declaration order, so text_, id1_ and id2_ exist before ctx_.
    // The option and id pointers below point into these members, which live as long as the map.
    ~HostileMap() { nolva_render_dispose(&ctx_); }
    // Copying is deleted because a copy would share ctx_'s contents and dispose them a second
    // time. Its option pointers would also still point into the source's strings.
    HostileMap(const HostileMap &) = delete;
    HostileMap &operator=(const HostileMap &) = delete;
    nolva_render_ctx *get() { return &ctx_; }

private:
    std::string text_, id1_, id2_;
    nolva_render_ctx ctx_;
};

// The document of `map`, written both ways, which must agree.
std::string both_ways(nolva_render_ctx *ctx) {
    // Renders the same context through the streaming writer and into a heap buffer. A difference
    // or failure is reported, but the streamed text is still returned so the XML check runs.
    bool ok = false;
    const std::string streamed = svgtest::render_stream(ctx, &ok);
    EXPECT_TRUE(ok);
    uint64_t length = 0;
    char *buffer = nolva_render_svg_to_buffer(ctx, &length);
    EXPECT_NE(buffer, nullptr);
    // Building the string with the returned length keeps any embedded NUL bytes, so they take part
    // in the comparison.
    const std::string buffered = buffer != nullptr ? std::string(buffer, length) : "";
    nolva_render_free_buffer(buffer);
    EXPECT_EQ(buffered, streamed);
    return streamed;
}

// Shows at most the first 60 bytes of a failing input. Printable ASCII is kept and every other
// byte is written as \xNN, so a 0xFF byte prints as the four characters \xff.
std::string printable(const std::string &text) {
    std::string out;
    for (unsigned char c : text.substr(0, 60)) {
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            // Each escape needs five bytes including the terminator, which fits in hex.
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

TEST(SvgWellFormed, HostileNamesEverywhere) {
    std::string long_mixed;
    // Each piece is ten bytes, so the string is 5000 bytes long and repeats XML specials, a CDATA
    // terminator, a control byte and an invalid byte many times over.
    for (int i = 0; i < 500; ++i) long_mixed += "<&a\xC3\xA9]]>\x01\xFF";
    const std::vector<std::string> hostile = {
        "",
        "<tag attr=\"v\">&amp;'quoted'</tag>",
        "]]>",
        "a]]>b]]]>c]]",
        std::string("\x01\x02\x08\x0b\x0c\x0e\x1b\x1f\x7f", 9),
        "\t\n\r",
        "\xFF\xFE\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80",
        "abcdefgh\xE2\x82",
        "\xEF\xBF\xBE\xEF\xBF\xBF",
        "--> <!-- -- ?> <?xml version=\"1.0\"?> <![CDATA[",
        "&#0; &#x1; &bogus; &",
        "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E",
        "abcdefgh\xE2\x82\xACxyz1234",
        std::string(6000, 'x'),
        long_mixed,
    };
    // Each string gets a fresh map, which is disposed at the end of the iteration.
    for (const std::string &text : hostile) {
        HostileMap map(text);
        const std::string doc = both_ways(map.get());
        const XmlDoc xml(doc);
        // An empty error string means the parser reported nothing.
        EXPECT_EQ(xml.errors(), "") << printable(text);
    }
}

TEST(SvgWellFormed, TextThatXmlCanCarryArrivesUnchanged) {
    // Unlike the hostile list, these strings hold only characters an XML document may contain, so
    // an exact round trip can be required.
    const std::vector<std::string> carried = {
        "<tag attr=\"v\">&amp;'quoted'</tag>",
        "a]]>b]]]>c]]",
        "--> <!-- -- ?> <![CDATA[",
        "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E \xC2\x85",
    };
    for (const std::string &text : carried) {
        HostileMap map(text);
        const XmlDoc xml(both_ways(map.get()));
        ASSERT_EQ(xml.errors(), "") << text;
        for (const char *attribute : {"data-table", "data-schema", "data-column-name", "data-comment",
                                      "data-on-delete", "data-fk-to"}) {
            // Every occurrence of each attribute must equal the input. data-fk-to names the edge's
            // target, whose id is the text plus the suffix 2. An attribute that never appears
            // passes without any check.
            for (const std::string &value : xml.attributes(attribute)) {
                EXPECT_EQ(value, text + (std::string(attribute) == "data-fk-to" ? "2" : "")) << attribute;
            }
        }
        // The core label option must appear in exactly one matching text element.
        EXPECT_EQ(xml.texts("text", "db-core-label"), std::vector<std::string>{text});
        // The stylesheet's section carries the dash pattern and the fonts.
        const std::vector<std::string> style = xml.texts("style");
        ASSERT_EQ(style.size(), 1u);
        // The dash pattern and font options are written into the CSS verbatim. After the parser
        // undoes the escaping, the raw text must be found between the property name and its
        // terminator.
        EXPECT_NE(style[0].find("stroke-dasharray: " + text + "; }"), std::string::npos);
        EXPECT_NE(style[0].find(".hash { fill: #111827; font: " + text + "; letter"), std::string::npos);
    }
}

TEST(SvgWellFormed, RandomBytesInEveryString) {
    // A fixed seed makes the 300 rounds repeat identically, so a failing input can be reproduced.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> length(0, 40);
    // Zero is excluded because the map passes its strings as C strings, where a NUL byte would end
    // them early.
    std::uniform_int_distribution<int> byte(1, 255);
    const std::string alphabet = "<>&\"']]\t\n\r\x01\x1f\x7f\x80\xBF\xC2\xC3\xE0\xED\xEF\xF0\xF4\xFF";
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int n = length(rng);
        for (int i = 0; i < n; ++i) {
            // Even rounds draw any non-zero byte. Odd rounds draw only from the alphabet, which
            // concentrates on XML specials, control bytes and high bytes.
            text += round % 2 == 0 ? static_cast<char>(byte(rng)) : alphabet[pick(rng)];
        }
        HostileMap map(text);
        const XmlDoc xml(both_ways(map.get()));
        ASSERT_EQ(xml.errors(), "") << printable(text);
    }
}

// Contexts left half-built by allocation failures (a node counted in no
// schema, strings left null, a schema without members) still give complete,
// well-formed documents; the result reports the earlier failure.
TEST(SvgWellFormed, ContextsLeftByAllocationFailures) {
    nolva_render_column cols[] = {svgtest::column("id", "int", true), svgtest::column("x", "text")};
    // The lambda is run by failalloc::for_each_failure and returns what failalloc::disarm reports;
    // at least ten runs are expected.
    const unsigned long runs = failalloc::for_each_failure([&](unsigned long) {
        Ctx c;
        nolva_render_node n = svgtest::table("first", "s1", 10, 10, 12);
        n.columns = cols;
        n.column_count = 2;
        n.comment = svgtest::str("note");
        nolva_render_add_node(c.get(), &n);
        n.id = svgtest::str("second");
        n.schema = svgtest::str("s2");
        nolva_render_add_node(c.get(), &n);
        nolva_render_edge e = svgtest::fk("first", "second");
        e.from_column = svgtest::str("id");
        nolva_render_add_edge(c.get(), &e);
        // Failure injection is switched off before rendering, so the render sees only the damage
        // left by the building calls.
        const bool hit = failalloc::disarm();
        bool ok = true;
        const std::string doc = svgtest::render_stream(c.get(), &ok);
        // The render's success flag must mirror the context's error flag, so an earlier failure is
        // still reported.
        EXPECT_EQ(ok, !c->has_error);
        EXPECT_EQ(XmlDoc(doc).errors(), "");
        // A start of size - 7 requires at least seven bytes; the check confirms the document was
        // closed.
        EXPECT_EQ(doc.substr(doc.size() - 7), "</svg>\n");
        return hit;
    });
    EXPECT_GE(runs, 10u);
}

// Indices that a caller overwrote are checked before they are followed.
TEST(SvgWellFormed, IndicesOutOfRangeAreNeverFollowed) {
    Ctx c;
    nolva_render_node n = svgtest::table("a", "s", 5, 5, 10);
    n.row_estimate = 5;
    ASSERT_EQ(nolva_render_add_node(c.get(), &n), 0);
    n = svgtest::table("b", "s", 50, 50, 30);
    n.row_estimate = 7;
    ASSERT_EQ(nolva_render_add_node(c.get(), &n), 1);
    nolva_render_edge e = svgtest::fk("a", "b");
    ASSERT_EQ(nolva_render_add_edge(c.get(), &e), 1);
    // Both nodes belong to schema s, so slot 1 holds node b. It is replaced by an index far past
    // the node array.
    c->schemas[0].member_indices[1] = 1000000;  // points nowhere
    c->edges[0].from_index = 5000;              // resolved by id instead
    c->edges[0].to_index = -7;
    const std::string doc = svgtest::render_stream(c.get());
    EXPECT_EQ(XmlDoc(doc).errors(), "");
    // Both tables are still counted, but the total of 5 rows shows that only node a (row_estimate
    // 5) was summed. The bad member was skipped rather than read.
    EXPECT_NE(doc.find(R"(data-table-count="2" data-direct-fk-count="0" data-total-rows="5">)"),
              std::string::npos);
    EXPECT_NE(doc.find(R"(<circle class="macro-ring" cx="0.0" cy="0.0" r="74.0"/>)"), std::string::npos);
    // The line runs from a's position to b's, so the edge found both ends by id even though its
    // stored indices are out of range.
    EXPECT_NE(doc.find(R"(<line class="call" x1="5.00" y1="5.00" x2="50.00" y2="50.00"/>)"),
              std::string::npos);
    // The valid index is put back before the context is disposed.
    c->schemas[0].member_indices[1] = 1;
}

}  // namespace
