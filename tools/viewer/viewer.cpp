// Puts a map into the viewer page. The page's pieces come from the build
// (viewer_page.h); the title is escaped, the map goes in packed.
//
// The map travels gzip-compressed and base64-encoded in data blocks (script
// elements of a type the browser never runs), a fraction of its size, and
// in two parts when it is laid out the way the library writes it: the
// drawing without the tables' column orbits in one block, and the orbits in
// blocks of a few hundred kilobytes each, table by table. The viewer unpacks
// the drawing at once and a block of orbits only when it shows one of its
// tables close up; the browser never holds the whole map as text. Base64
// holds no "<", so no map, whatever it contains, can end its block early.
// extract_map gives the map back byte for byte.
#include "viewer/viewer.h"

#include <charconv>

#include "viewer/map_parts.h"
#include "viewer/packing.h"
#include "viewer/viewer_page.h"

namespace nolva::viewer {

namespace {

constexpr std::string_view kBaseOpen = "<script type=\"application/gzip\" id=\"nv-map\" data-encoding=\"base64\">";
constexpr std::string_view kBlockOpen = "<script type=\"application/gzip\" class=\"nv-map-columns\" data-encoding=\"base64\"";
constexpr std::string_view kClose = "</script>\n";
// Raw orbit text per block: large enough that a close-up decodes a handful
// of blocks, small enough that each decodes in a millisecond or two.
constexpr std::size_t kBlockBytes = 256 * 1024;
// Orbits are separated by a character no XML text can hold.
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

void append_block(std::string &html, std::size_t first, std::size_t count, std::string_view text) {
    html += kBlockOpen;
    html += " data-first=\"" + std::to_string(first) + "\" data-count=\"" + std::to_string(count) + "\">";
    append_packed(html, text);
    html += kClose;
}

void append_map(std::string &html, std::string_view svg) {
    std::optional<MapParts> parts = split_map(svg);
    bool any = false;
    if (parts) {
        for (std::string_view c : parts->columns) any = any || !c.empty();
    }
    html += kBaseOpen;
    append_packed(html, parts && any ? std::string_view(parts->base) : svg);
    html += kClose;
    if (!parts || !any) return;
    std::string block;
    std::size_t first = 0;
    for (std::size_t i = 0; i < parts->columns.size(); ++i) {
        if (i > first) block += kSeparator;
        block += parts->columns[i];
        if (block.size() >= kBlockBytes || i + 1 == parts->columns.size()) {
            append_block(html, first, i + 1 - first, block);
            block.clear();
            first = i + 1;
        }
    }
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

std::optional<std::string> extract_map(std::string_view page) {
    std::size_t at = page.find(kBaseOpen);
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t end = 0;
    std::optional<std::string_view> base_text = block_text(page, at, end);
    std::optional<std::string> base = base_text ? unpack(*base_text) : std::nullopt;
    if (!base) return std::nullopt;
    std::vector<std::string> blocks;
    std::vector<std::size_t> counts;
    std::size_t tables = 0;
    for (at = page.find(kBlockOpen, end); at != std::string_view::npos; at = page.find(kBlockOpen, end)) {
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
    if (blocks.empty()) return base;
    std::vector<std::string_view> columns;
    columns.reserve(tables);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        std::string_view rest = blocks[b];
        std::size_t before = columns.size();
        for (std::size_t cut = rest.find(kSeparator);; cut = rest.find(kSeparator)) {
            columns.push_back(rest.substr(0, cut));
            if (cut == std::string_view::npos) break;
            rest.remove_prefix(cut + 1);
        }
        if (columns.size() - before != counts[b]) return std::nullopt;
    }
    return join_map(*base, columns);
}

}  // namespace nolva::viewer
