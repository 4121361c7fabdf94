// `nolva view MAP.svg [-o FILE]`: wraps a map written earlier into the
// interactive HTML page.
#include <cstdio>

#include <viewer/viewer.h>

#include "cli_args.h"
#include "commands.h"
#include "errors.h"
#include "input_file.h"
#include "output.h"
#include "same_file.h"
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
           "MAP.svg must be a regular file of at most 4 GiB.\n"
           "\n"
           "Options:\n" +
           format_options(view_options);
}

}  // namespace

int run_view(std::span<const std::string> args) {
    ParsedArgs parsed = parse_args(view_options, args, "view");
    // --help is answered before the positional count is checked, so it succeeds whatever else is
    // given.
    if (parsed.flag("help", false)) {
        std::fputs(view_help().c_str(), stdout);
        return exit_ok;
    }
    // Both zero and several positionals are usage errors.
    if (parsed.positional.size() != 1) {
        throw UsageError("'nolva view' takes one map file", "see 'nolva view --help'");
    }
    const std::string &path = parsed.positional[0];
    std::string output = output_name(parsed.value("output"));
    // The output name is checked against the map path before Output is constructed from it.
    refuse_output_over_inputs(output, {path});
    Output out(output);
    std::string svg = read_regular_file(path, max_map_bytes, "the map");
    // This is only a substring test: any file containing "<svg" passes, and one without it fails
    // with its path before out.write is reached.
    if (svg.find("<svg") == std::string::npos) throw Failure(path + ": not an SVG map");
    // Without --title, the page title is file_stem of the map path.
    out.write(viewer::make_html(svg, parsed.value("title").value_or(file_stem(path))));
    // commit is reached only when reading, checking, make_html and write all return without
    // throwing.
    out.commit();
    return exit_ok;
}

}  // namespace nolva::cli
