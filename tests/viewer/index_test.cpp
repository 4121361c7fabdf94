// The index the page carries: the viewer draws and searches the map from it,
// so it must name the tables and find both ends of every key exactly as the
// drawing does.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "viewer/map_index.h"
#include "viewer/map_parts.h"

namespace {

std::string node(std::string_view attrs, std::string_view circle, std::string_view label) {
    return "\n    <g class=\"system-node-wrap\" " + std::string(attrs) + ">\n      <circle class=\"" + std::string(circle) +
           "\n    </g>\n    <text class=\"hash\" x=\"0\" y=\"0\">" + std::string(label) + "</text>";
}

std::string edge(std::string_view attrs, std::string_view shape) {
    return "\n    <g class=\"system-edge-wrap\" " + std::string(attrs) + ">\n      " + std::string(shape) + "\n    </g>";
}

std::string map_of(const std::string &edges, const std::string &nodes) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\">\n  <g id=\"schema_rings\">\n  </g>\n  <g id=\"fk_edges\">" + edges +
           "\n  </g>\n  <g id=\"table_nodes\">" + nodes + "\n  </g>\n</svg>\n";
}

const std::string kNodes =
    node(R"(data-table="a" data-schema="s" data-row-estimate="120" data-table-type="table")",
         R"(node-main" cx="10.00" cy="10.00" r="5.50"/>)", "a") +
    node(R"(data-table="b" data-schema="s")", R"(node-main" cx="50.00" cy="50.00" r="4.00"/>)", "b") +
    // Two tables on one spot, told apart by name.
    node(R"(data-table="c" data-schema="t" data-row-estimate="-1")", R"(node-aux" cx="50.00" cy="50.00" r="4.00"/>)",
         "c") +
    node(R"(data-table="q&quot;&lt;&amp;&#9;&#x263A;" data-schema="t")", R"(node-fk" cx="-7.25" cy="0.00" r="3"/>)",
         "q");

const std::string kEdges =
    edge(R"(data-fk-from="s.a" data-fk-to="s.b" data-fk-type="declared")",
         R"(<line class="call" x1="10.00" y1="10.00" x2="50.00" y2="50.00"/>)") +
    edge(R"(data-fk-from="s.a" data-fk-to="t.c" data-fk-type="declared")",
         R"(<line class="call" x1="10.00" y1="10.00" x2="50.00" y2="50.00"/>)") +
    edge(R"(data-fk-from="t.c" data-fk-to="s.b" data-fk-type="inferred")",
         R"(<line class="call" x1="50.00" y1="50.00" x2="50.00" y2="50.00"/>)") +
    edge(R"(data-fk-from="s.a" data-fk-to="s.a")", R"(<path class="branch" d="M0 0"/>)") +
    edge(R"(data-fk-from="s.a" data-fk-to="nowhere")", R"(<line class="branch" x1="10" y1="10" x2="99" y2="99"/>)") +
    edge(R"(data-fk-from="s.a" data-fk-to="s.b")", R"(<rect/>)");

TEST(MapIndex, NamesTablesAndFindsBothEndsOfEveryKey) {
    std::string svg = map_of(kEdges, kNodes);
    std::optional<nolva::viewer::MapLayers> layers = nolva::viewer::split_layers(svg);
    ASSERT_TRUE(layers.has_value());
    EXPECT_EQ(layers->tables.size(), 4u);
    EXPECT_EQ(layers->keys.size(), 6u);
    EXPECT_EQ(nolva::viewer::join_layers(layers->skeleton, layers->keys_at, layers->keys, layers->tables_at,
                                         layers->tables),
              svg);
    std::optional<std::string> index = nolva::viewer::map_index(*layers);
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ(*index,
              "{\"tables\":["
              "\"a\",0,10,10,5.5,\"table\",120,"
              "\"b\",0,50,50,4,\"table\",null,"
              "\"c\",1,50,50,4,\"view\",-1,"
              "\"q\\\"<&\\t\xE2\x98\xBA\",1,-7.25,0,3,\"foreign_table\",null"
              "],\"schemas\":[\"s\",\"t\"],\"keys\":["
              "0,1,0,"   // by position
              "0,2,0,"   // the same line, the other table on that spot by name
              "2,1,1,"   // both ends on one spot: the other table
              "0,0,1,"   // a curve: by name; its class marks it inferred
              "0,-1,1,"  // an end on no table and no name
              "-1,-1,-1" // no shape: kept in place, left out
              "]}");
}

TEST(MapIndex, LeavesMapsItCannotReadToTheDrawing) {
    struct Case {
        std::string_view what;
        std::string svg;
    };
    const Case cases[] = {
        {"a table without its schema", map_of("", node(R"(data-table="a")", R"(node-main" cx="1" cy="1" r="1"/>)", "a"))},
        {"a table without a circle",
         map_of("", "\n    <g class=\"system-node-wrap\" data-table=\"a\" data-schema=\"s\">\n    </g>")},
    };
    for (const Case &c : cases) {
        std::optional<nolva::viewer::MapLayers> layers = nolva::viewer::split_layers(c.svg);
        ASSERT_TRUE(layers.has_value()) << c.what;
        EXPECT_FALSE(nolva::viewer::map_index(*layers).has_value()) << c.what;
    }
    EXPECT_FALSE(nolva::viewer::split_layers("<svg><g id=\"fk_edges\"></g></svg>").has_value());
}

}  // namespace
