// Puts a map into the viewer page. The page's pieces come from the build
// (viewer_page.h); the title is escaped, the map goes in packed.
//
// The map travels gzip-compressed and base64-encoded in data blocks (script
// elements of a type the browser never runs), a fraction of its size. A map
// laid out the way the library writes it travels in layers: its skeleton
// (defs, style, rings, schema names), a compact index of its tables and keys
// made here, and the keys, the tables and the tables' column orbits in
// blocks of a few hundred kilobytes each. The viewer opens with the
// skeleton and the index alone, drawing the far view from the index, and
// unpacks a block only when it needs one of its pieces; it never parses the
// whole drawing. Base64 holds no "<", so no map, whatever it contains, can
// end its block early. extract_map gives the map back byte for byte, from
// pages written in layers or whole.
#include "viewer/viewer.h"

#include <charconv>
#include <span>
#include <vector>

#include "viewer/map_index.h"
#include "viewer/map_parts.h"
#include "viewer/packing.h"
#include "viewer/viewer_page.h"

namespace nolva::viewer {

namespace {

constexpr std::string_view kBaseOpen = "<script type=\"application/gzip\" id=\"nv-map\" data-encoding=\"base64\"";
constexpr std::string_view kIndexOpen = "<script type=\"application/gzip\" id=\"nv-index\" data-encoding=\"base64\">";
constexpr std::string_view kBlockOpen = "<script type=\"application/gzip\" class=\"";
constexpr std::string_view kColumnsClass = "nv-map-columns";
constexpr std::string_view kKeysClass = "nv-map-keys";
constexpr std::string_view kTablesClass = "nv-map-tables";
constexpr std::string_view kClose = "</script>\n";
// Raw text per block: large enough that a close-up decodes a handful of
// blocks, small enough that each decodes in a millisecond or two.
constexpr std::size_t kBlockBytes = 256 * 1024;
// Pieces are separated by a character no XML text can hold.
constexpr char kSeparator = '\0';

void append_escaped(std::string &out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
}

void append_block(std::string &html, std::string_view cls, std::size_t first, std::size_t count,
                  std::string_view text) {
    html += kBlockOpen;
    html += cls;
    html += "\" data-encoding=\"base64\" data-first=\"" + std::to_string(first) + "\" data-count=\"" +
            std::to_string(count) + "\">";
    append_packed(html, text);
    html += kClose;
}

// Pieces in blocks of about kBlockBytes each, in order.
void append_blocks(std::string &html, std::string_view cls, std::span<const std::string_view> pieces) {
    std::string block;
    std::size_t first = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > first) block += kSeparator;
        block += pieces[i];
        if (block.size() >= kBlockBytes || i + 1 == pieces.size()) {
            append_block(html, cls, first, i + 1 - first, block);
            block.clear();
            first = i + 1;
        }
    }
}

// The map as the library writes it travels in layers: the skeleton (the
// map without its keys, tables and column orbits), the index the viewer
// works from, and the keys, tables and orbits in blocks it unpacks when it
// shows them. Any other map travels whole.
void append_map(std::string &html, std::string_view svg) {
    // A map holding the separator itself (no XML text can, but a file given
    // to `nolva view` may) travels whole: its pieces could not be told apart.
    std::optional<MapParts> parts = svg.find(kSeparator) == std::string_view::npos ? split_map(svg) : std::nullopt;
    std::optional<MapLayers> layers = parts ? split_layers(parts->base) : std::nullopt;
    std::optional<std::string> index = layers ? map_index(*layers) : std::nullopt;
    if (!index) {
        html += kBaseOpen;
        html += '>';
        append_packed(html, svg);
        html += kClose;
        return;
    }
    html += kBaseOpen;
    html += " data-keys-at=\"" + std::to_string(layers->keys_at) + "\" data-keys=\"" +
            std::to_string(layers->keys.size()) + "\" data-tables-at=\"" + std::to_string(layers->tables_at) +
            "\" data-tables=\"" + std::to_string(layers->tables.size()) + "\">";
    append_packed(html, layers->skeleton);
    html += kClose;
    html += kIndexOpen;
    append_packed(html, *index);
    html += kClose;
    append_blocks(html, kKeysClass, layers->keys);
    append_blocks(html, kTablesClass, layers->tables);
    bool any = false;
    for (std::string_view c : parts->columns) any = any || !c.empty();
    if (any) append_blocks(html, kColumnsClass, parts->columns);
}

// The text of the data block whose start tag begins at `at`, and where the
// search for the next one goes on.
std::optional<std::string_view> block_text(std::string_view page, std::size_t at, std::size_t &end) {
    std::size_t open = page.find('>', at);
    if (open == std::string_view::npos) return std::nullopt;
    std::size_t close = page.find("</script>", open);
    if (close == std::string_view::npos) return std::nullopt;
    end = close;
    return page.substr(open + 1, close - open - 1);
}

std::optional<std::size_t> number_attr(std::string_view tag, std::string_view name) {
    std::string key = " " + std::string(name) + "=\"";
    std::size_t at = tag.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t value = 0;
    const char *begin = tag.data() + at + key.size();
    auto [ptr, ec] = std::from_chars(begin, tag.data() + tag.size(), value);
    if (ec != std::errc() || *ptr != '"') return std::nullopt;
    return value;
}

}  // namespace

std::string make_html(std::string_view svg, std::string_view title) {
    std::string html;
    std::size_t size = svg.size() / 6 + title.size() * 6 + 4096;
    for (std::string_view piece : page::pieces) size += piece.size();
    html.reserve(size);
    html += page::pieces[0];
    append_escaped(html, title);
    html += page::pieces[1];
    append_map(html, svg);
    html += page::pieces[2];
    return html;
}

namespace {

// The pieces carried in the blocks of class `cls`, in order; nothing when a
// block is damaged or one is missing. `end` is where the blocks may start.
std::optional<std::vector<std::string>> read_blocks(std::string_view page, std::size_t end, std::string_view cls,
                                                    std::vector<std::string_view> &pieces) {
    std::string open = std::string(kBlockOpen) + std::string(cls) + "\"";
    std::vector<std::string> blocks;
    std::vector<std::size_t> counts;
    std::size_t tables = 0;
    for (std::size_t at = page.find(open, end); at != std::string_view::npos; at = page.find(open, end)) {
        std::string_view tag = page.substr(at, page.find('>', at) - at);
        std::optional<std::size_t> first = number_attr(tag, "data-first");
        std::optional<std::size_t> count = number_attr(tag, "data-count");
        std::optional<std::string_view> text = block_text(page, at, end);
        if (!first || !count || !text || *first != tables) return std::nullopt;
        std::optional<std::string> block = unpack(*text);
        if (!block) return std::nullopt;
        blocks.push_back(std::move(*block));
        counts.push_back(*count);
        tables += *count;
    }
    pieces.reserve(tables);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        std::string_view rest = blocks[b];
        std::size_t before = pieces.size();
        for (std::size_t cut = rest.find(kSeparator);; cut = rest.find(kSeparator)) {
            pieces.push_back(rest.substr(0, cut));
            if (cut == std::string_view::npos) break;
            rest.remove_prefix(cut + 1);
        }
        if (pieces.size() - before != counts[b]) return std::nullopt;
    }
    return blocks;
}

}  // namespace

std::optional<std::string> extract_map(std::string_view page) {
    std::size_t at = page.find(kBaseOpen);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view tag = page.substr(at, page.find('>', at) - at);
    std::size_t end = 0;
    std::optional<std::string_view> base_text = block_text(page, at, end);
    std::optional<std::string> base = base_text ? unpack(*base_text) : std::nullopt;
    if (!base) return std::nullopt;
    std::optional<std::size_t> keys_at = number_attr(tag, "data-keys-at");
    std::optional<std::size_t> tables_at = number_attr(tag, "data-tables-at");
    if (keys_at || tables_at) {
        if (!keys_at || !tables_at) return std::nullopt;
        std::vector<std::string_view> keys, tables;
        std::optional<std::vector<std::string>> key_blocks = read_blocks(page, end, kKeysClass, keys);
        std::optional<std::vector<std::string>> table_blocks = read_blocks(page, end, kTablesClass, tables);
        if (!key_blocks || !table_blocks || keys.size() != number_attr(tag, "data-keys") ||
            tables.size() != number_attr(tag, "data-tables")) {
            return std::nullopt;
        }
        base = join_layers(*base, *keys_at, keys, *tables_at, tables);
        if (!base) return std::nullopt;
    }
    std::vector<std::string_view> columns;
    std::optional<std::vector<std::string>> column_blocks = read_blocks(page, end, kColumnsClass, columns);
    if (!column_blocks) return std::nullopt;
    if (columns.empty()) return base;
    return join_map(*base, columns);
}

}  // namespace nolva::viewer
