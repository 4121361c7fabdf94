// Puts a map into the viewer page. The page's pieces come from the build
// (viewer_page.h); the map goes in verbatim, the title is escaped.
//
// The map normally travels as a data block (a script element of type
// image/svg+xml that the browser never runs): the browser then only scans its
// text, and the viewer builds the drawing itself, leaving out the column
// orbits of tables far from view. That is what lets a map of thousands of
// tables open quickly. A map whose text could end the data block early
// ("</script") or change how the browser scans it ("<!--") is placed as
// plain markup instead; the library's own maps never contain either, since
// every "<" in their text data is escaped.
#include "viewer/viewer.h"

#include "viewer/viewer_page.h"

namespace nolva::viewer {

namespace {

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

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool contains_folded(std::string_view text, std::string_view needle) {
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        if (text.size() - at < needle.size()) return false;
        std::size_t j = 1;
        while (j < needle.size() && lower(text[at + j]) == needle[j]) ++j;
        if (j == needle.size()) return true;
    }
    return false;
}

}  // namespace

bool fits_data_block(std::string_view svg) {
    return !contains_folded(svg, "</script") && !contains_folded(svg, "<!--");
}

std::string make_html(std::string_view svg, std::string_view title) {
    const bool as_data = fits_data_block(svg);
    std::string html;
    std::size_t size = svg.size() + title.size() * 6;
    for (std::string_view piece : page::pieces) size += piece.size();
    html.reserve(size);
    html += page::pieces[0];
    append_escaped(html, title);
    html += page::pieces[1];
    if (!as_data) html += svg;
    html += page::pieces[2];
    if (as_data) html += svg;
    html += page::pieces[3];
    return html;
}

}  // namespace nolva::viewer
