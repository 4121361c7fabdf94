/*
 * Reads a drawn schema map's SVG with libxml2 into Geometry, together with each table's
 * schema-qualified id and each key's from and to ids. read_svg_map takes the canvas from viewBox
 * or from width and height. A recursive Walker then collects node circles, key shapes, name texts
 * and the name font from a style element, and names are paired with tables in document order.
 * to_dot writes tables and keys by index for Graphviz, and read_graphviz_plain maps the -Tplain
 * node positions back to those indices while keeping the map's radii.
 */
#include "svg_geometry.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <unordered_map>

namespace nolva::measure {

namespace {

std::string attr(xmlNode *node, const char *name) {
    xmlChar *value = xmlGetProp(node, reinterpret_cast<const xmlChar *>(name));
    if (value == nullptr) return {};
    std::string out(reinterpret_cast<const char *>(value));
    xmlFree(value);
    return out;
}

// A missing or non-numeric attribute gives 0.
double num(xmlNode *node, const char *name) { return std::strtod(attr(node, name).c_str(), nullptr); }

bool is(xmlNode *node, const char *name) {
    return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char *>(node->name), name) == 0;
}

std::string text_of(xmlNode *node) {
    xmlChar *content = xmlNodeGetContent(node);
    if (content == nullptr) return {};
    std::string out(reinterpret_cast<const char *>(content));
    xmlFree(content);
    return out;
}

// The pixel size and letter spacing of the ".hash" rule, when present.
void read_name_font(const std::string &css, Geometry &g) {
    // Only a rule written exactly as ".hash {" is read; otherwise the Geometry defaults stay.
    size_t rule = css.find(".hash {");
    if (rule == std::string::npos) return;
    size_t end = css.find('}', rule);
    std::string body = css.substr(rule, end == std::string::npos ? std::string::npos : end - rule);
    size_t font = body.find("font:");
    if (font != std::string::npos) {
        // The first digit or dot after "font:" starts the size, so "font: 10.35px monospace" gives
        // 10.35. A number not followed directly by px is ignored.
        size_t digit = body.find_first_of("0123456789.", font);
        if (digit != std::string::npos) {
            char *stop = nullptr;
            double px = std::strtod(body.c_str() + digit, &stop);
            if (stop != nullptr && std::strncmp(stop, "px", 2) == 0 && px > 0) g.font_px = px;
        }
    }
    size_t spacing = body.find("letter-spacing:");
    // 15 is the length of "letter-spacing:". strtod skips the leading spaces, and unreadable text
    // gives 0.
    if (spacing != std::string::npos) g.letter_spacing = std::strtod(body.c_str() + spacing + 15, nullptr);
}

struct Walker {
    SvgMap &map;
    std::vector<std::pair<double, double>> names;  // anchor and baseline of each ".hash" text
    std::vector<size_t> name_chars;

    void walk(xmlNode *node) {
        for (; node != nullptr; node = node->next) {
            if (node->type != XML_ELEMENT_NODE) continue;
            const std::string cls = attr(node, "class");
            if (is(node, "style")) {
                read_name_font(text_of(node), map.geometry);
            } else if (is(node, "g") && cls == "system-node-wrap") {
                for (xmlNode *c = node->children; c != nullptr; c = c->next) {
                    if (!is(c, "circle")) continue;
                    Table t;
                    t.x = num(c, "cx");
                    t.y = num(c, "cy");
                    t.r = num(c, "r");
                    map.geometry.tables.push_back(t);
                    map.table_ids.push_back(attr(node, "data-schema") + "." + attr(node, "data-table"));
                    break;
                }
                // Returning to the loop here skips descending into the group, whose children were
                // already handled.
                continue;
            } else if (is(node, "g") && cls == "system-edge-wrap") {
                for (xmlNode *c = node->children; c != nullptr; c = c->next) {
                    // The first line or path in a key group decides the key; a path becomes a loop
                    // with no segment ends.
                    if (is(c, "line")) {
                        map.geometry.keys.push_back({num(c, "x1"), num(c, "y1"), num(c, "x2"), num(c, "y2"), false});
                    } else if (is(c, "path")) {
                        map.geometry.keys.push_back({0, 0, 0, 0, true});
                    } else {
                        // Other shapes are passed over, so a group holding neither a line nor a
                        // path adds no key and no end pair.
                        continue;
                    }
                    // key_ends stays aligned index by index with geometry.keys.
                    map.key_ends.emplace_back(attr(node, "data-fk-from"), attr(node, "data-fk-to"));
                    break;
                }
                continue;
            } else if (is(node, "text") && cls == "hash") {
                names.emplace_back(num(node, "x"), num(node, "y"));
                name_chars.push_back(utf8_chars(text_of(node)));
                continue;
            }
            // Other elements, such as the layer groups, are searched recursively.
            walk(node->children);
        }
    }
};

}  // namespace

bool read_svg_map(std::string_view svg, SvgMap &out, std::string &error) {
    out = SvgMap{};
    // NONET forbids network fetches, HUGE lifts libxml2's size limits for large maps, and errors
    // and warnings are not printed.
    xmlDoc *doc = xmlReadMemory(svg.data(), static_cast<int>(svg.size()), "map.svg", nullptr,
                                XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr) {
        error = "not a well-formed XML document";
        return false;
    }
    xmlNode *root = xmlDocGetRootElement(doc);
    if (root == nullptr || !is(root, "svg")) {
        xmlFreeDoc(doc);
        error = "the root element is not <svg>";
        return false;
    }
    Geometry &g = out.geometry;
    std::istringstream box(attr(root, "viewBox"));
    // If any of the four viewBox numbers fails to parse, the canvas falls back to width and height
    // at origin 0, or to 0 when those are missing too.
    if (!(box >> g.min_x >> g.min_y >> g.width >> g.height)) {
        g.min_x = g.min_y = 0;
        g.width = num(root, "width");
        g.height = num(root, "height");
    }
    Walker w{out, {}, {}};
    w.walk(root->children);
    xmlFreeDoc(doc);
    // The writer puts each table's name right after its node, so the
    // names and the tables pair up in order.
    if (w.names.size() != g.tables.size()) {
        error = "the map has " + std::to_string(g.tables.size()) + " tables but " + std::to_string(w.names.size()) +
                " table names";
        return false;
    }
    for (size_t i = 0; i < g.tables.size(); ++i) {
        g.tables[i].label_x = w.names[i].first;
        g.tables[i].label_y = w.names[i].second;
        g.tables[i].label_chars = w.name_chars[i];
    }
    return true;
}

std::string to_dot(const SvgMap &map) {
    std::ostringstream dot;
    dot << "graph map {\n  node [shape=circle, fixedsize=true, label=\"\"];\n";
    for (size_t i = 0; i < map.geometry.tables.size(); ++i) {
        // Graphviz sizes are in inches at 72 points each, so a radius of 36 gives width 1.
        dot << "  n" << i << " [width=" << 2 * map.geometry.tables[i].r / 72 << "];\n";
    }
    std::unordered_map<std::string, size_t> index;
    // For a duplicate id, emplace keeps the first index.
    for (size_t i = 0; i < map.table_ids.size(); ++i) index.emplace(map.table_ids[i], i);
    for (const auto &[from, to] : map.key_ends) {
        auto a = index.find(from), b = index.find(to);
        // Keys with an unknown end, or from a table to itself, are left out of the graph.
        if (a == index.end() || b == index.end() || a->second == b->second) continue;
        dot << "  n" << a->second << " -- n" << b->second << ";\n";
    }
    dot << "}\n";
    return dot.str();
}

bool read_graphviz_plain(std::string_view plain, const SvgMap &map, Geometry &out, std::string &error) {
    out = Geometry{};
    std::istringstream in{std::string(plain)};
    std::string line;
    std::vector<std::pair<double, double>> at(map.geometry.tables.size());
    std::vector<char> seen(at.size(), 0);
    double scale = 1;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "graph") {
            // Width and height come in inches and are converted to points at 72 per inch.
            words >> scale >> out.width >> out.height;
            out.width *= 72;
            out.height *= 72;
        } else if (kind == "node") {
            std::string name;
            double x = 0, y = 0;
            words >> name >> x >> y;
            // Names are "n" plus the table index as to_dot writes them. A name of one character
            // maps to at.size() and is skipped like any out-of-range index.
            size_t i = name.size() > 1 ? std::strtoul(name.c_str() + 1, nullptr, 10) : at.size();
            if (i >= at.size()) continue;
            at[i] = {x * 72, y * 72};
            seen[i] = 1;
        }
    }
    for (size_t i = 0; i < at.size(); ++i) {
        // Every table needs a position, or the call fails with this error.
        if (!seen[i]) {
            error = "Graphviz gave no position to table " + std::to_string(i);
            return false;
        }
        Table t;
        t.x = at[i].first;
        t.y = at[i].second;
        t.r = map.geometry.tables[i].r;
        out.tables.push_back(t);
    }
    std::unordered_map<std::string, size_t> index;
    for (size_t i = 0; i < map.table_ids.size(); ++i) index.emplace(map.table_ids[i], i);
    for (const auto &[from, to] : map.key_ends) {
        auto a = index.find(from), b = index.find(to);
        if (a == index.end() || b == index.end()) continue;
        const Table &p = out.tables[a->second], &q = out.tables[b->second];
        // Keys become straight segments between the new centres, and a key from a table to itself
        // becomes a loop.
        out.keys.push_back({p.x, p.y, q.x, q.y, a->second == b->second});
    }
    return true;
}

}  // namespace nolva::measure
