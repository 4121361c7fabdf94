// `nolva view MAP.svg [-o FILE]`: wraps a map written earlier into the
// interactive HTML page.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include <viewer/viewer.h>

#include "cli_args.h"
#include "commands.h"
#include "errors.h"
#include "output.h"
#include "source.h"

namespace nolva::cli {

namespace {

constexpr OptionSpec view_options[] = {
    {"output", 'o', "FILE", "write the page to FILE (default: standard output)"},
    {"title", 0, "TEXT", "title of the page (default: the map file's name)"},
    {"help", 'h', "", "show this help"},
};

std::string view_help() {
    return "Usage: nolva view MAP.svg [-o PAGE.html] [--title TEXT]\n"
           "\n"
           "Wraps a map written by 'nolva map' into one self-contained HTML page with\n"
           "the interactive viewer (search, zoom, details of tables and keys).\n"
           "\n"
           "Options:\n" +
           format_options(view_options);
}

}  // namespace

int run_view(std::span<const std::string> args) {
    ParsedArgs parsed = parse_args(view_options, args, "view");
    if (parsed.flag("help", false)) {
        std::fputs(view_help().c_str(), stdout);
        return exit_ok;
    }
    if (parsed.positional.size() != 1) {
        throw UsageError("'nolva view' takes one map file", "see 'nolva view --help'");
    }
    const std::string &path = parsed.positional[0];
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Failure(path + ": cannot read the map: " + std::strerror(errno));
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) throw Failure(path + ": cannot read the map");
    std::string svg = std::move(buffer).str();
    if (svg.find("<svg") == std::string::npos) throw Failure(path + ": not an SVG map");
    Output out(parsed.value("output").value_or(""));
    out.write(viewer::make_html(svg, parsed.value("title").value_or(file_stem(path))));
    out.commit();
    return exit_ok;
}

}  // namespace nolva::cli
