// nolva-view: wraps an SVG map written by the library into the viewer page.
//
//   nolva-view MAP.svg [-o map.html] [--title TEXT]
//
// Without -o the page goes to standard output.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "viewer/viewer.h"

namespace {

// Passes `status` through so callers can return it directly: 0 with help on stdout, 2 with misuse
// on stderr.
int usage(std::ostream &out, int status) {
    out << "usage: nolva-view MAP.svg [-o OUTPUT.html] [--title TEXT]\n";
    return status;
}

}  // namespace

int main(int argc, char **argv) {
    std::string input, output, title;
    bool has_title = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") return usage(std::cout, 0);
        // An option given last with no value falls to the final else and is a usage error; a
        // repeated -o or --title keeps the last value.
        if ((arg == "-o" || arg == "--output" || arg == "--title") && i + 1 < argc) {
            if (arg == "--title") {
                title = argv[++i];
                has_title = true;
            } else {
                output = argv[++i];
            }
        } else if (!arg.empty() && arg[0] != '-' && input.empty()) {
            input = arg;
        } else {
            return usage(std::cerr, 2);
        }
    }
    if (input.empty()) return usage(std::cerr, 2);

    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::cerr << "nolva-view: cannot open " << input << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    std::ostringstream svg;
    // Only a hard read error (badbit) is a failure, so an empty file passes on as an empty SVG.
    svg << in.rdbuf();
    if (in.bad()) {
        std::cerr << "nolva-view: cannot read " << input << "\n";
        return 1;
    }
    // The default title is the basename with its extension kept: "maps/db.svg" gives "db.svg".
    if (!has_title) {
        std::string::size_type slash = input.find_last_of('/');
        title = input.substr(slash == std::string::npos ? 0 : slash + 1);
    }
    std::string page = nolva::viewer::make_html(svg.str(), title);

    if (output.empty()) {
        std::cout << page;
        std::cout.flush();
        // Flushing first makes a failed write show in the stream state, which becomes exit status
        // 1.
        return std::cout ? 0 : 1;
    }
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << page;
    // Closing before the check brings flush errors into the tested state; a file that never opened
    // also fails here.
    out.close();
    if (!out) {
        std::cerr << "nolva-view: cannot write " << output << "\n";
        return 1;
    }
    return 0;
}
