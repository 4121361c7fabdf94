// `nolva map SOURCE [options]`: reads a live database's catalog and writes its map.
#include <sys/stat.h>

#include <cstdio>

#include <viewer/viewer.h>

#include "cli_args.h"
#include "commands.h"
#include "errors.h"
#include "graph.h"
#include "infer_fks.h"
#include "output.h"
#include "progress.h"
#include "readers.h"

namespace nolva::cli {

namespace {

constexpr OptionSpec map_options[] = {
    {"output", 'o', "FILE", "write the map to FILE (default: standard output)"},
    {"html", 0, "", "write an interactive HTML page around the map instead of the bare SVG"},
    {"title", 0, "TEXT", "title of the HTML page (default: the database name)"},
    {"schema", 0, "PATTERN", "draw only schemas matching PATTERN (a shell glob; repeatable)", false, true},
    {"exclude-schema", 0, "PATTERN", "leave out schemas matching PATTERN (repeatable)", false, true},
    {"attach", 0, "[NAME=]FILE", "SQLite: also read FILE, as schema NAME (default: the file's name; repeatable)", false, true},
    {"infer-fks", 0, "", "add inferred relationships for <table>_id columns without a foreign key"},
    {"count-rows", 0, "", "count the rows of every table exactly (reads every table: slow on big ones)"},
    {"sizes", 0, "", "read storage sizes (default: on; SQLite needs dbstat)", true},
    {"layout", 0, "auto|ring|force", "layout of the map (default: auto; see Layouts below)"},
    {"table-order", 0, "keys|catalog", "order of the tables on their rings (default: keys)"},
    {"iterations", 0, "N", "iterations of the force layout, 1 to 10000 (default: 300)"},
    {"width", 0, "PIXELS", "smallest canvas width (default: 512; every layout grows it to fit the map)"},
    {"height", 0, "PIXELS", "smallest canvas height (default: 512)"},
    {"titles", 0, "", "tooltips on schemas, tables, columns and keys (default: on)", true},
    {"data-attributes", 0, "", "machine-readable data-* attributes for viewers (default: on)", true},
    {"columns", 0, "", "draw each table's columns around it (default: on)", true},
    {"schema-rings", 0, "", "draw a ring per schema and spread the schemas apart (default: on)", true},
    {"core-label", 0, "TEXT", "text at the centre (default: the database name)"},
    {"core-sublabel", 0, "TEXT", "second line at the centre (default: \"nolva core\")"},
    {"quiet", 'q', "", "no progress line on standard error"},
    {"verbose", 'v', "", "print how long each step took"},
    {"help", 'h', "", "show this help"},
};

std::string map_help() {
    return "Usage: nolva map SOURCE [options]\n"
           "\n"
           "Reads the catalog of a live database and draws its map as one SVG image.\n"
           "\n"
           "SOURCE is a SQLite database file or a PostgreSQL connection string:\n"
           "  shop.db                              a SQLite file (opened read-only)\n"
           "  postgresql://user@host:5432/shop     a PostgreSQL URI\n"
           "  \"host=localhost dbname=shop\"         keyword/value form; PG* variables apply\n"
           "\n"
           "The database is opened read-only and only its catalog and statistics are\n"
           "read; no table is scanned unless --count-rows asks for exact counts.\n"
           "\n"
           "Options:\n" +
           format_options(map_options) +
           "\n"
           "Layouts:\n"
           "  ring   each schema's tables on a circle, the schemas around the core. The\n"
           "         tables are seated so that their keys cross as little as possible and\n"
           "         stay short, and schemas sharing many keys sit side by side\n"
           "         (--table-order catalog keeps the catalog's order instead).\n"
           "  force  keys pull related tables together; each schema is spread evenly\n"
           "         over its area, tables and names are kept apart, and the canvas\n"
           "         grows to hold them.\n"
           "  auto   lays the map out both ways and keeps the one with fewer key\n"
           "         crossings, stacked tables and overlapping or cut names; maps of\n"
           "         more than 1500 tables get the ring layout without trying force.\n"
           "\n"
           "Exit status: 0 on success, 1 when the source cannot be read or the map\n"
           "cannot be written (no partial file is left), 2 for a wrong command line.\n";
}

std::vector<Attachment> parse_attachments(const std::vector<std::string> &values) {
    std::vector<Attachment> attachments;
    for (const auto &value : values) {
        // NAME=FILE, or FILE alone, shown as the schema named after the file.
        size_t eq = value.find('=');
        struct stat st {};
        Attachment a;
        if (eq == std::string::npos || ::stat(value.c_str(), &st) == 0) {
            a = {file_stem(value), value};
        } else {
            a = {value.substr(0, eq), value.substr(eq + 1)};
        }
        if (a.schema.empty() || a.path.empty()) {
            throw UsageError("invalid value '" + value + "' for '--attach': expected NAME=FILE or FILE");
        }
        if (a.schema == "main" || a.schema == "temp") {
            throw UsageError("'--attach " + value + "': the schema names main and temp are taken",
                             "name it: --attach NAME=" + a.path);
        }
        for (const auto &other : attachments) {
            if (other.schema == a.schema) {
                throw UsageError("'--attach': schema '" + a.schema + "' given twice", "name it: --attach NAME=FILE");
            }
        }
        attachments.push_back(std::move(a));
    }
    return attachments;
}

std::string counted(size_t n, const char *what) { return std::to_string(n) + " " + what; }

}  // namespace

int run_map(std::span<const std::string> args) {
    ParsedArgs parsed = parse_args(map_options, args, "map");
    if (parsed.flag("help", false)) {
        std::fputs(map_help().c_str(), stdout);
        return exit_ok;
    }
    if (parsed.positional.empty()) {
        throw UsageError("'nolva map' needs a SOURCE (a SQLite file or a PostgreSQL connection string)",
                         "see 'nolva map --help'");
    }
    if (parsed.positional.size() > 1) {
        // An unquoted connection string splits into words, one of which may
        // be "password=...": such a word is not repeated.
        const std::string &extra = parsed.positional[1];
        bool may_be_secret = extra.find('=') != std::string::npos || extra.find('@') != std::string::npos;
        throw UsageError("'nolva map' takes one SOURCE, got " + std::to_string(parsed.positional.size()) +
                             (may_be_secret ? std::string() : " ('" + extra + "' is extra)"),
                         "quote a connection string that holds blanks");
    }
    const std::string &source = parsed.positional[0];
    bool postgres = is_postgres_source(source);

    ReadOptions read;
    read.schemas.include = parsed.values("schema");
    read.schemas.exclude = parsed.values("exclude-schema");
    read.count_rows = parsed.flag("count-rows", false);
    read.sizes = parsed.flag("sizes", true);
    std::vector<Attachment> attachments = parse_attachments(parsed.values("attach"));
    if (postgres && !attachments.empty()) {
        throw UsageError("'--attach' works with SQLite sources only");
    }

    MapSettings settings;
    if (auto layout = parsed.value("layout")) {
        if (*layout == "auto") {
            settings.layout = Layout::automatic;
        } else if (*layout == "ring") {
            settings.layout = Layout::ring;
        } else if (*layout == "force") {
            settings.layout = Layout::force;
        } else {
            throw UsageError("invalid value '" + *layout + "' for '--layout': expected auto, ring or force");
        }
    }
    if (auto order = parsed.value("table-order")) {
        if (*order == "keys") {
            settings.table_order = TableOrder::keys;
        } else if (*order == "catalog") {
            settings.table_order = TableOrder::catalog;
        } else {
            throw UsageError("invalid value '" + *order + "' for '--table-order': expected keys or catalog");
        }
    }
    if (auto n = parsed.value("iterations")) {
        settings.iterations = parse_uint(*n, "--iterations", 1, 10000);
        if (settings.layout == Layout::ring) {
            throw UsageError("'--iterations' applies to the force layout only", "add '--layout force'");
        }
    }
    if (auto w = parsed.value("width")) settings.width = parse_uint(*w, "--width", 64, 1000000);
    if (auto h = parsed.value("height")) settings.height = parse_uint(*h, "--height", 64, 1000000);
    settings.titles = parsed.flag("titles", true);
    settings.data_attributes = parsed.flag("data-attributes", true);
    settings.columns = parsed.flag("columns", true);
    settings.schema_rings = parsed.flag("schema-rings", true);
    if (auto label = parsed.value("core-label")) settings.core_label = *label;
    if (auto sub = parsed.value("core-sublabel")) settings.core_sublabel = *sub;
    bool html = parsed.flag("html", false);
    if (parsed.given("title") && !html) throw UsageError("'--title' applies to '--html' pages only");

    // The output is opened first so that an unwritable place is reported
    // before the catalog is read.
    Output out(parsed.value("output").value_or(""));
    bool quiet = parsed.flag("quiet", false);
    Progress progress(!quiet && Progress::stderr_is_terminal(), parsed.flag("verbose", false));
    read.progress = &progress;

    progress.step("reading catalog");
    Catalog catalog = postgres ? read_postgres_catalog(source, read)
                               : read_sqlite_catalog(source, attachments, read);
    if (parsed.flag("infer-fks", false)) infer_foreign_keys(catalog);

    progress.step("building map");
    SchemaMap map(catalog, settings);
    progress.step("layout");
    const Layout used = map.layout();
    progress.step("writing");
    if (html) {
        std::string title = parsed.value("title").value_or(catalog.database);
        out.write(viewer::make_html(map.svg(), title));
    } else {
        map.write_svg(out.stream());
    }
    out.commit();
    progress.finish(counted(catalog.relations.size(), "relations") + ", " +
                    counted(catalog.foreign_keys.size(), "relationships") + ", " +
                    (used == Layout::force ? "force" : "ring") + " layout -> " + out.shown_name());
    return exit_ok;
}

}  // namespace nolva::cli
