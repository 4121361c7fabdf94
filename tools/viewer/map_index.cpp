// Reads the tables and keys out of the lines the library writes, the way the
// viewer would read them from the drawing: a table's name, schema, type and
// rows from its wrap's attributes and its place from its first circle; a key's
// ends from where its line starts and stops (the map names a key's tables by
// an identifier the tables do not carry), told apart by name where tables
// share a centre, or by name alone for a curve (a key to its own table).
#include "viewer/map_index.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace nolva::viewer {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// The start tag beginning at the first '<' of `text`.
std::string_view first_tag(std::string_view text, std::string_view name) {
    std::size_t at = text.find(std::string("<") + std::string(name));
    if (at == npos) return {};
    std::size_t end = text.find('>', at);
    return end == npos ? std::string_view{} : text.substr(at, end - at);
}

// The raw (still escaped) value of attribute `name` in `tag`.
std::optional<std::string_view> raw_attr(std::string_view tag, std::string_view name) {
    std::string key = " " + std::string(name) + "=\"";
    std::size_t at = tag.find(key);
    if (at == npos) return std::nullopt;
    std::size_t start = at + key.size();
    std::size_t end = tag.find('"', start);
    if (end == npos) return std::nullopt;
    return tag.substr(start, end - start);
}

void append_utf8(std::string &out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// XML text as the browser reads it: the five named entities and character
// references; anything else is kept as it stands.
std::string unescape(std::string_view text) {
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&amp;", '&'}};
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        bool done = false;
        for (auto [entity, c] : kNamed) {
            if (text.substr(i, entity.size()) == entity) {
                out += c;
                i += entity.size();
                done = true;
                break;
            }
        }
        std::size_t semi = text.find(';', i);
        if (!done && text.substr(i, 2) == "&#" && semi != npos && semi - i <= 10) {
            bool hex = text.substr(i, 3) == "&#x";
            std::string_view digits = text.substr(i + (hex ? 3 : 2), semi - i - (hex ? 3 : 2));
            uint32_t c = 0;
            auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), c, hex ? 16 : 10);
            if (ec == std::errc() && p == digits.data() + digits.size() && !digits.empty() && c > 0 &&
                c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF)) {
                append_utf8(out, c);
                i = semi + 1;
                done = true;
            }
        }
        if (!done) out += text[i++];
    }
    return out;
}

std::optional<std::string> attr(std::string_view tag, std::string_view name) {
    std::optional<std::string_view> raw = raw_attr(tag, name);
    if (!raw) return std::nullopt;
    return unescape(*raw);
}

double number(std::string_view tag, std::string_view name) {
    std::optional<std::string_view> raw = raw_attr(tag, name);
    double v = 0;
    if (!raw) return 0;
    auto [p, ec] = std::from_chars(raw->data(), raw->data() + raw->size(), v);
    return ec == std::errc() && std::isfinite(v) ? v : 0;
}

void append_json_string(std::string &out, std::string_view text) {
    out += '"';
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

void append_number(std::string &out, double v) {
    char buf[32];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, ec == std::errc() ? p : buf);
    if (ec != std::errc()) out += '0';
}

struct Table {
    std::string name, schema;
    double x = 0, y = 0, r = 0;
};

// Positions are matched as the map writes them: to the hundredth. The key
// is the two rounded values as text, exact at any magnitude (a coordinate
// of a hand-written map may lie beyond any integer type).
std::string pos_key(double x, double y) {
    char buf[64];
    auto [mid, ec1] = std::to_chars(buf, buf + 31, std::floor(x * 100 + 0.5));
    *mid++ = ',';
    auto [end, ec2] = std::to_chars(mid, buf + sizeof buf, std::floor(y * 100 + 0.5));
    if (ec1 != std::errc() || ec2 != std::errc()) return {};
    return std::string(buf, end);
}

// The kind a table's circle tells when no attribute does.
std::string_view kind_of_shape(std::string_view cls) {
    if (cls == "node-aux") return "view";
    if (cls == "node-loop") return "materialized_view";
    if (cls == "node-fk") return "foreign_table";
    return "table";
}

}  // namespace

std::optional<std::string> map_index(const MapLayers &layers) {
    std::vector<Table> tables;
    tables.reserve(layers.tables.size());
    std::vector<std::string> schema_names;
    std::unordered_map<std::string, std::size_t> schema_of;
    std::string out = "{\"tables\":[";
    out.reserve(layers.tables.size() * 64 + layers.keys.size() * 16 + 64);
    for (std::string_view run : layers.tables) {
        std::string_view head = first_tag(run, "g");
        std::string_view circle = first_tag(run, "circle");
        std::optional<std::string> name = attr(head, "data-table");
        std::optional<std::string> schema = attr(head, "data-schema");
        if (!name || !schema || circle.empty()) return std::nullopt;
        Table t{std::move(*name), std::move(*schema), number(circle, "cx"), number(circle, "cy"), number(circle, "r")};
        auto [it, added] = schema_of.try_emplace(t.schema, schema_names.size());
        if (added) schema_names.push_back(t.schema);
        std::optional<std::string> kind = attr(head, "data-table-type");
        std::optional<std::string_view> rows = raw_attr(head, "data-row-estimate");
        long long rows_value = 0;
        bool has_rows = false;
        if (rows) {
            auto [p, ec] = std::from_chars(rows->data(), rows->data() + rows->size(), rows_value);
            has_rows = ec == std::errc() && p == rows->data() + rows->size();
        }
        if (!tables.empty()) out += ',';
        append_json_string(out, t.name);
        out += ',' + std::to_string(it->second) + ',';
        append_number(out, t.x);
        out += ',';
        append_number(out, t.y);
        out += ',';
        append_number(out, t.r);
        out += ',';
        if (kind) {
            append_json_string(out, *kind);
        } else {
            append_json_string(out, kind_of_shape(attr(circle, "class").value_or("")));
        }
        out += ',';
        out += has_rows ? std::to_string(rows_value) : std::string("null");
        tables.push_back(std::move(t));
    }
    out += "],\"schemas\":[";
    for (std::size_t i = 0; i < schema_names.size(); ++i) {
        if (i) out += ',';
        append_json_string(out, schema_names[i]);
    }
    out += "],\"keys\":[";

    // Tables by identifier (schema.name, then the bare name, the first of
    // each winning) and by centre.
    std::unordered_map<std::string, long> by_id;
    for (std::size_t i = tables.size(); i-- > 0;) by_id[tables[i].schema + "." + tables[i].name] = static_cast<long>(i);
    for (std::size_t i = tables.size(); i-- > 0;) by_id[tables[i].name] = static_cast<long>(i);
    std::unordered_map<std::string, std::vector<long>> by_pos;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        by_pos[pos_key(tables[i].x, tables[i].y)].push_back(static_cast<long>(i));
    }
    auto lookup = [&](const std::optional<std::string> &id) -> long {
        if (!id) return -1;
        auto it = by_id.find(*id);
        return it == by_id.end() ? -1 : it->second;
    };
    // `other` is the key's resolved first end: the map draws no key from a
    // table to itself, so of two tables on one spot the other one is meant.
    auto resolve = [&](double x, double y, const std::optional<std::string> &id, long other) -> long {
        auto it = by_pos.find(pos_key(x, y));
        if (it == by_pos.end()) return lookup(id);
        const std::vector<long> &at = it->second;
        if (at.size() == 1) return at[0];
        for (long i : at) {
            const Table &t = tables[static_cast<std::size_t>(i)];
            if (id && (*id == t.name || *id == t.schema + "." + t.name)) return i;
        }
        return at[0] != other ? at[0] : at[1];
    };
    bool first_key = true;
    for (std::string_view text : layers.keys) {
        std::string_view wrap = first_tag(text, "g");
        std::string_view line = first_tag(text, "line");
        std::optional<std::string> from_id = attr(wrap, "data-fk-from");
        std::optional<std::string> to_id = attr(wrap, "data-fk-to");
        long from = -1, to = -1;
        bool branch = false;
        if (!line.empty()) {
            from = resolve(number(line, "x1"), number(line, "y1"), from_id, -1);
            to = resolve(number(line, "x2"), number(line, "y2"), to_id, from);
            branch = attr(line, "class") == "branch";
        } else if (text.find("<path") != npos) {
            from = lookup(from_id);
            to = lookup(to_id);
            branch = text.find(" class=\"branch\"") != npos;
        }
        bool inferred = attr(wrap, "data-fk-type") == "inferred" || branch;
        if (!first_key) out += ',';
        first_key = false;
        // A key drawn by no shape the viewer knows keeps its place, marked -1.
        const char *kind = line.empty() && text.find("<path") == npos ? ",-1" : inferred ? ",1" : ",0";
        out += std::to_string(from) + ',' + std::to_string(to) + kind;
    }
    out += "]}";
    return out;
}

}  // namespace nolva::viewer
