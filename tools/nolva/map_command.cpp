// `nolva map SOURCE [options]`: reads a live database's catalog and writes its map.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

#include <viewer/viewer.h>

#include "cli_args.h"
#include "commands.h"
#include "errors.h"
#include "graph.h"
#include "infer_fks.h"
#include "input_file.h"
#include "output.h"
#include "progress.h"
#include "readers.h"
#include "same_file.h"
#include "schema_match.h"
#include "source_display.h"
#include "sql_scripts.h"

namespace nolva::cli {

namespace {

// The one table both parse_args and format_options read, so the options accepted and the options
// listed in help come from the same entries.
constexpr OptionSpec map_options[] = {
    {"output", 'o', "FILE", "write the map to FILE (default: standard output)"},
    {"html", 0, "", "write an interactive HTML page around the map instead of the bare SVG"},
    {"title", 0, "TEXT", "title of the HTML page (default: the database name)"},
    {"schema", 0, "PATTERN", "draw only schemas matching PATTERN (a shell glob; repeatable)", false, true},
    {"exclude-schema", 0, "PATTERN", "leave out schemas matching PATTERN (repeatable)", false, true},
    {"all-schemas", 0, "", "MySQL/MariaDB: every database but the server's own system ones"},
    {"dialect", 0, "sqlite|postgresql", "SQL files: the dialect they are written in (default: guessed from them)"},
    {"keep-going", 0, "", "SQL files: skip a statement that fails, with a warning, instead of stopping"},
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
    {"quiet", 'q', "", "no progress line and no notes on standard error"},
    {"verbose", 'v', "", "print how long each step took"},
    {"help", 'h', "", "show this help"},
};

std::string map_help() {
    return "Usage: nolva map SOURCE [options]\n"
           "       nolva map FILE.sql... [options]\n"
           "\n"
           "Reads the catalog of a live database, or the schema that SQL files build,\n"
           "and draws its map as one SVG image.\n"
           "\n"
           "SOURCE is a SQLite database file, a PostgreSQL connection string, a\n"
           "MySQL/MariaDB URI or SQL:\n"
           "  shop.db                              a SQLite file (opened read-only)\n"
           "  postgresql://user@host:5432/shop     a PostgreSQL URI\n"
           "  \"host=localhost dbname=shop\"         keyword/value form; PG* variables apply\n"
           "  mysql://user@host:3306/shop          MySQL or MariaDB (also mariadb://...)\n"
           "  mysql://user@localhost/shop?socket=/run/mysqld/mysqld.sock\n"
           "                                       the same through a Unix socket\n"
           "  schema.sql [more.sql ...]            SQL schema files, read in the order given\n"
           "  migrations/                          a folder: its *.sql files in name order\n"
           "  -                                    SQL from standard input\n"
           "\n"
           "In a MySQL/MariaDB URI, user, password and database may hold %XY escapes;\n"
           "what it leaves out comes from the [client] groups of the option files\n"
           "(~/.my.cnf, ...) and MYSQL_PWD, as for the mysql client. Each database is a\n"
           "schema of the map: the URI's one, those --schema names (system databases\n"
           "only when named exactly), or all with --all-schemas.\n"
           "\n"
           "The database is opened read-only and only its catalog and statistics are\n"
           "read; no table is scanned unless --count-rows asks for exact counts.\n"
           "\n"
           "-o replaces a file whole (a symbolic link's target, keeping the link), writes\n"
           "a device or a named pipe in place, and never writes over the source or an\n"
           "attached file. A SQLite file must be a regular, non-empty file.\n"
           "SQL files are read in the SQLite or the PostgreSQL dialect (--dialect; when\n"
           "it is not given, a note says which one the content suggested). SQLite\n"
           "statements run in a private in-memory database that refuses anything that\n"
           "reaches files (ATTACH, extensions, file pragmas); PostgreSQL statements are\n"
           "parsed by PostgreSQL's own parser, so a pg_dump --schema-only file gives the\n"
           "map of the live database. Statements that do not shape the map (data,\n"
           "functions, grants, owners) are left aside; -v counts them. A statement that\n"
           "fails is shown with its file, line and column and stops the map, unless\n"
           "--keep-going skips it. Rows and sizes are unknown for files, and the map\n"
           "says so under its centre label.\n"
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
           "         more than 1000 tables get the ring layout without trying force.\n"
           "\n"
           "Exit status: 0 on success, 1 when the source cannot be read or the map\n"
           "cannot be written (no partial file is left), 2 for a wrong command line.\n";
}

// An --attach value written as a URL: only SQLite files can be attached,
// and the URL is shown rebuilt from its parts, without its password.
void refuse_url_attachment(const std::string &value) {
    // Something counts as a URL only when it has a scheme and no file of that name exists, so an
    // oddly named file can still be attached.
    struct stat st {};
    if (url_scheme(value).empty() || ::stat(value.c_str(), &st) == 0) return;
    throw UsageError("'--attach' reads SQLite files only, not " + display_url(value),
                     "give the path of a SQLite database file");
}

std::vector<Attachment> parse_attachments(const std::vector<std::string> &values) {
    std::vector<Attachment> attachments;
    for (const auto &value : values) {
        // Checked on the whole value here and again on the path after NAME= below, so both a bare
        // URL and NAME=URL are refused.
        refuse_url_attachment(value);
        // NAME=FILE, or FILE alone, shown as the schema named after the file.
        size_t eq = value.find('=');
        struct stat st {};
        Attachment a;
        // The value is a plain path when it has no '=' or names an existing file, so a file called
        // "a=b.db" is attached whole under its stem; otherwise it splits at the first '=',
        // "inv=/data/inv.db" giving schema inv.
        if (eq == std::string::npos || ::stat(value.c_str(), &st) == 0) {
            a = {file_stem(value), value};
        } else {
            a = {value.substr(0, eq), value.substr(eq + 1)};
        }
        refuse_url_attachment(a.path);
        // An empty side, as in "=x.db" or "inv=", cannot name a schema or a file.
        if (a.schema.empty() || a.path.empty()) {
            throw UsageError("invalid value '" + value + "' for '--attach': expected NAME=FILE or FILE");
        }
        // Compared lowercased, so MAIN and Temp are refused as well.
        std::string lower = a.schema;
        for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == "main" || lower == "temp") {
            throw UsageError("'--attach " + value + "': the schema names main and temp are taken",
                             "name it: --attach NAME=" + a.path);
        }
        // Duplicates are compared exactly as written, unlike the main/temp check above.
        for (const auto &other : attachments) {
            if (other.schema == a.schema) {
                throw UsageError("'--attach': schema '" + a.schema + "' given twice", "name it: --attach NAME=FILE");
            }
        }
        attachments.push_back(std::move(a));
    }
    return attachments;
}

// A second SOURCE word: most often a database file meant to be attached,
// or a connection string that lost its quotes.
UsageError extra_sources(const std::vector<std::string> &words) {
    struct stat st {};
    // Only the second word is examined: an existing file there is echoed and suggested as an
    // --attach.
    bool file = ::stat(words[1].c_str(), &st) == 0;
    // An unquoted connection string splits into words, one of which may be
    // "password=..." or "user:password@host": such a word is not repeated.
    bool may_be_secret = !file && (words[1].find('=') != std::string::npos || words[1].find('@') != std::string::npos);
    // The count includes the first SOURCE, so "a.db b.db" reports 2.
    std::string message = "'nolva map' takes one SOURCE, got " + std::to_string(words.size()) +
                          (may_be_secret ? std::string() : " ('" + words[1] + "' is extra)");
    if (!may_be_secret) {
        return UsageError(message, "to read another SQLite file too, attach it: --attach " + words[1]);
    }
    return UsageError(message, "quote a connection string that holds blanks");
}

// The URL schemes of the sources nolva reads; every reader of a URL source
// adds its schemes here.
constexpr std::string_view readable_schemes[] = {"postgresql", "postgres"};

// A SOURCE written as a URL of a kind nolva cannot read. It is shown
// without its password, rebuilt from its parts.
void refuse_unknown_scheme(const std::string &source) {
    // A value without a scheme is a path or a keyword/value string and passes.
    std::string scheme = url_scheme(source);
    if (scheme.empty()) return;
    for (std::string_view known : readable_schemes) {
        if (scheme == known) return;
    }
    struct stat st {};
    if (::stat(source.c_str(), &st) == 0) return;  // a file with an odd name
    throw UsageError("unsupported source scheme '" + scheme + "' in " + display_url(source),
                     "SOURCE is a SQLite file, a PostgreSQL connection string (postgresql://...) or a MySQL/MariaDB URI (mysql://...)");
}

// The files a SQL source reads: the named ones, the scripts of a folder,
// and standard input as "-".
std::vector<std::string> sql_input_files(const std::vector<std::string> &sources) {
    std::vector<std::string> files;
    for (const auto &source : sources) {
        struct stat st {};
        // "-" is never looked up on disk; a folder is replaced in place by its scripts, so the
        // order of the arguments is kept.
        if (source != "-" && ::stat(source.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            for (auto &path : folder_scripts(source)) files.push_back(std::move(path));
        } else {
            files.push_back(source);
        }
    }
    return files;
}

std::string counted(size_t n, const char *what) { return std::to_string(n) + " " + what; }

// The name at the centre of a map drawn from SQL: the first file's or
// folder's name.
std::string sql_database_name(std::string source) {
    if (source == "-") return "stdin";
    while (source.size() > 1 && source.back() == '/') source.pop_back();
    return file_stem(source);
}

// The -v summary of what the SQL held.
std::string sql_summary_text(const SqlSummary &summary) {
    size_t ignored = 0;
    std::string kinds;
    // Sums the ignored kinds and lists each with its count, so 3 functions and 2 grants give "5
    // left aside (3 functions, 2 grants)".
    for (const auto &[kind, n] : summary.ignored) {
        ignored += n;
        kinds += (kinds.empty() ? "" : ", ") + std::to_string(n) + " " + kind;
    }
    std::string text = "nolva: " + counted(summary.statements, "statements") + " (" + dialect_name(summary.dialect) +
                       "): " + std::to_string(summary.applied) + " shaped the map, " + std::to_string(ignored) +
                       " left aside";
    if (!kinds.empty()) text += " (" + kinds + ")";
    // Appended only when some statement was skipped.
    if (summary.skipped) text += ", " + std::to_string(summary.skipped) + " skipped after an error";
    return text + "\n";
}

}  // namespace

int run_map(std::span<const std::string> args) {
    // Arguments are parsed before the SOURCE check so that --help works on its own.
    ParsedArgs parsed = parse_args(map_options, args, "map");
    if (parsed.flag("help", false)) {
        std::fputs(map_help().c_str(), stdout);
        return exit_ok;
    }
    if (parsed.positional.empty()) {
        throw UsageError("'nolva map' needs a SOURCE (a SQLite file, a PostgreSQL connection string or a "
                         "MySQL/MariaDB URI)",
                         "see 'nolva map --help'");
    }
    // SQL only when every positional word is a SQL source; a non-SQL word among several makes the
    // extra-source error below.
    bool sql = !parsed.positional.empty() &&
               std::all_of(parsed.positional.begin(), parsed.positional.end(), is_sql_source);
    if (parsed.positional.size() > 1 && !sql) throw extra_sources(parsed.positional);
    const std::string &source = parsed.positional[0];
    // The order matters: MySQL is tested first, unknown schemes are refused next, then PostgreSQL;
    // what remains is read as a SQLite file.
    bool mysql = !sql && is_mysql_source(source);
    if (!sql && !mysql) refuse_unknown_scheme(source);
    bool postgres = !sql && !mysql && is_postgres_source(source);
    SqlOptions sql_options;
    if (auto dialect = parsed.value("dialect")) {
        if (*dialect == "sqlite") {
            sql_options.dialect = SqlDialect::sqlite;
        } else if (*dialect == "postgresql" || *dialect == "postgres") {
            sql_options.dialect = SqlDialect::postgresql;
        } else {
            throw UsageError("invalid value '" + *dialect + "' for '--dialect': expected sqlite or postgresql");
        }
    }
    sql_options.keep_going = parsed.flag("keep-going", false);
    // Both SQL-only options are refused for other sources, naming --dialect when both are given.
    if (!sql && (parsed.given("dialect") || parsed.given("keep-going"))) {
        throw UsageError(std::string("'--") + (parsed.given("dialect") ? "dialect" : "keep-going") +
                             "' applies to SQL files only",
                         "a SQL source is '-', a file ending in .sql or a folder of them");
    }

    ReadOptions read;
    read.schemas.include = parsed.values("schema");
    read.schemas.exclude = parsed.values("exclude-schema");
    read.all_schemas = parsed.flag("all-schemas", false);
    read.count_rows = parsed.flag("count-rows", false);
    read.sizes = parsed.flag("sizes", true);
    std::vector<Attachment> attachments = parse_attachments(parsed.values("attach"));
    // Attachments are parsed for every source, so a malformed --attach is reported before the
    // source-kind check.
    if ((postgres || sql || mysql) && !attachments.empty()) {
        throw UsageError("'--attach' works with SQLite sources only");
    }
    if (sql && read.count_rows) throw UsageError("'--count-rows' needs a database: SQL files hold no rows");
    std::optional<MysqlSource> server;
    if (mysql) {
        server = parse_mysql_source(source);
        // A URI without a database needs another way to choose schemas, either --schema or
        // --all-schemas.
        if (server->database.empty() && read.schemas.include.empty() && !read.all_schemas) {
            throw UsageError("'" + server->shown() + "' names no database",
                             "add one to the URI (.../DATABASE), or use --schema PATTERN or --all-schemas");
        }
    } else if (read.all_schemas) {
        throw UsageError("'--all-schemas' works with MySQL/MariaDB sources only");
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
        // The range is checked first; only an explicit ring layout then refuses the option, since
        // auto may still lay out with force.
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
    if (auto sub = parsed.value("core-sublabel")) {
        settings.core_sublabel = *sub;
    } else if (sql) {
        settings.core_sublabel = "rows and sizes unknown";
    }
    bool html = parsed.flag("html", false);
    if (parsed.given("title") && !html) throw UsageError("'--title' applies to '--html' pages only");

    // Every check that needs no reading comes first: the kind of the files,
    // an output that would replace an input, an unwritable place.
    std::string output = output_name(parsed.value("output"));
    if (sql) {
        // SQL outputs are checked twice: against the arguments as written and against the files
        // they expand to, folder contents and standard input included.
        refuse_output_onto_sources(output, parsed.positional);
        // Standard input and standard output are files too: `nolva map - -o s.sql < s.sql`.
        refuse_output_over_inputs(output, sql_input_files(parsed.positional));
    } else if (!postgres) {
        std::vector<std::string> inputs = {source};
        for (const auto &a : attachments) inputs.push_back(a.path);
        refuse_repeated_inputs(inputs);
        for (const auto &input : inputs) require_database_file(input);
        refuse_output_over_inputs(output, inputs);
    }
    // Created only once every check above has passed; the map is made final by out.commit below.
    Output out(output);
    bool quiet = parsed.flag("quiet", false);
    // The progress line needs both no -q and a terminal on standard error, while -v timing is set
    // independently.
    Progress progress(!quiet && Progress::stderr_is_terminal(), parsed.flag("verbose", false));
    read.progress = &progress;

    progress.step("reading catalog");
    Catalog catalog;
    if (sql) {
        std::vector<SqlScript> scripts = load_sql_scripts(parsed.positional);
        if (sql_options.dialect == SqlDialect::guess) {
            // Said before reading, so that it explains any failure that follows.
            sql_options.dialect = guess_sql_dialect(scripts);
            // -q silences this note but not the guess itself.
            if (!quiet) {
                std::fprintf(stderr, "nolva: note: read the SQL as %s (guessed from its content; --dialect sets it)\n",
                             dialect_name(sql_options.dialect));
            }
        }
        SqlSummary summary;
        catalog = read_sql_catalog(scripts, sql_options, read, summary);
        // The map's centre name comes from the first SQL argument, whatever the scripts contained.
        catalog.database = sql_database_name(source);
        if (parsed.flag("verbose", false)) std::fputs(sql_summary_text(summary).c_str(), stderr);
    } else if (server) {
        catalog = read_mysql_catalog(*server, read);
    } else if (postgres) {
        catalog = read_postgres_catalog(source, read);
    } else {
        catalog = read_sqlite_catalog(source, attachments, read);
    }
    // Runs on the catalog as read, so the include and exclude patterns are checked against the
    // schemas actually found.
    require_schema_match(read.schemas, catalog.schemas);
    if (parsed.flag("infer-fks", false)) infer_foreign_keys(catalog);

    progress.step("building map");
    SchemaMap map(catalog, settings);
    progress.step("layout");
    // auto returns the layout it chose, which the summary line below reports.
    const Layout used = map.layout(&progress);
    progress.step("writing");
    if (html) {
        // Without --title, the page is titled with the catalog's database name, which for SQL is
        // sql_database_name's result.
        std::string title = parsed.value("title").value_or(catalog.database);
        out.write(viewer::make_html(map.svg(), title));
    } else {
        map.write_svg(out.stream());
    }
    // Committed before the summary, so the finish line is printed only once the map has been
    // written.
    out.commit();
    progress.finish(counted(catalog.relations.size(), "relations") + ", " +
                    counted(catalog.foreign_keys.size(), "relationships") + ", " +
                    (used == Layout::force ? "force" : "ring") + " layout -> " + out.shown_name());
    return exit_ok;
}

}  // namespace nolva::cli
