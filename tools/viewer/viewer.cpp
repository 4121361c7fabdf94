// Placeholder page until the interactive viewer lands: the map inline, no script.
#include "viewer/viewer.h"

namespace nolva::viewer {

namespace {
std::string escape_text(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}
}  // namespace

std::string make_html(std::string_view svg, std::string_view title) {
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
    page += escape_text(title);
    page += "</title>\n</head>\n<body>\n";
    page += svg;
    page += "\n</body>\n</html>\n";
    return page;
}

}  // namespace nolva::viewer
