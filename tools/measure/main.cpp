// nolva-measure: readability measures of a schema map drawn by nolva, counted
// on the SVG's own geometry, printed as one line of JSON.
//
//   nolva-measure MAP.svg                  the map's measures
//   nolva-measure --dot MAP.svg            the map's graph for Graphviz
//   nolva-measure --plain FILE MAP.svg     the measures of Graphviz's layout of
//                                          that graph (its -Tplain output), with
//                                          straight keys
// "-" reads standard input.
#include <cstdio>
#include <string>

#include "map_measures.h"
#include "svg_geometry.h"

namespace {

bool slurp(const std::string &path, std::string &out) {
    FILE *in = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (in == nullptr) return false;
    char buf[65536];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) out.append(buf, n);
    const bool ok = !std::ferror(in);
    if (in != stdin) std::fclose(in);
    return ok;
}

int usage() {
    std::fputs("usage: nolva-measure [--dot | --plain FILE] MAP.svg\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    using namespace nolva::measure;
    bool dot = false;
    std::string plain_path, svg_path;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--dot") {
            dot = true;
        } else if (a == "--plain" && i + 1 < argc) {
            plain_path = argv[++i];
        } else if (a == "--help" || a == "-h") {
            std::fputs("usage: nolva-measure [--dot | --plain FILE] MAP.svg\n"
                       "Counts key crossings, stacked tables, tables off the canvas and names cut by\n"
                       "the canvas edge or overlapping another name, on the map's own geometry.\n",
                       stdout);
            return 0;
        } else if (svg_path.empty() && (a == "-" || a[0] != '-')) {
            svg_path = a;
        } else {
            return usage();
        }
    }
    if (svg_path.empty() || (dot && !plain_path.empty())) return usage();
    std::string svg, error;
    if (!slurp(svg_path, svg)) {
        std::fprintf(stderr, "nolva-measure: cannot read the map\n");
        return 1;
    }
    SvgMap map;
    if (!read_svg_map(svg, map, error)) {
        std::fprintf(stderr, "nolva-measure: %s\n", error.c_str());
        return 1;
    }
    if (dot) {
        std::fputs(to_dot(map).c_str(), stdout);
        return 0;
    }
    Geometry g = map.geometry;
    if (!plain_path.empty()) {
        std::string plain;
        if (!slurp(plain_path, plain)) {
            std::fprintf(stderr, "nolva-measure: cannot read the Graphviz output\n");
            return 1;
        }
        if (!read_graphviz_plain(plain, map, g, error)) {
            std::fprintf(stderr, "nolva-measure: %s\n", error.c_str());
            return 1;
        }
    }
    std::printf("%s\n", to_json(measure(g)).c_str());
    return 0;
}
