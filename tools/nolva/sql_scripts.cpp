/*
 * Gathers SQL schema text from files, folders and standard input, and turns statement failures
 * into diagnostics for the schema readers. load_sql_scripts resolves each source into SqlScript
 * records holding a shown name, a path for re-reading and the text, with each folder's .sql files
 * taken in sorted name order and a leading UTF-8 byte-order mark blanked. read_sql_catalog picks
 * or guesses the dialect and hands the scripts to the SQLite reader or, for any other dialect, the
 * PostgreSQL reader. It then clears statistics a file cannot carry and names the database after
 * the first script. Readers find where a statement begins with statement_start and pass failures
 * to statement_failed, which emits a diagnostic and then either throws or counts a skip.
 */
#include "sql_scripts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <qel_diagnostic.h>

#include "errors.h"

namespace nolva::cli {

namespace {

// A schema file is text; a few hundred MB is already far beyond any dump.
constexpr size_t max_script_bytes = size_t{1} << 31;

// Reads to end of file in 64 KiB chunks and retries reads interrupted by EINTR. The size check
// runs after each append, so the text may pass the limit by up to one chunk before the throw.
std::string read_fd(int fd, const std::string &shown) {
    std::string text;
    char buf[1 << 16];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw Failure(shown + ": cannot read: " + std::strerror(errno));
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
        if (text.size() > max_script_bytes) throw Failure(shown + ": too large for a schema file (over 2 GiB)");
    }
    return text;
}

SqlScript read_script(const std::string &path) {
    // O_NONBLOCK keeps the open from waiting on a FIFO with no writer; such a FIFO is then
    // rejected by the regular-file check below.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        int err = errno;
        if (err == ENOENT) throw Failure(path + ": no such file");
        if (err == EACCES) throw Failure(path + ": permission denied");
        throw Failure(path + ": " + std::strerror(err));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Failure(path + ": not a regular file");
    }
    // The same path is used both as the shown name and as the path to read again.
    SqlScript script{path, path, {}};
    // The descriptor is closed before any read failure is rethrown, so nothing leaks on the error
    // path.
    try {
        script.text = read_fd(fd, path);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return script;
}

// The suffix test ignores case: "SCHEMA.SQL" gives the tail ".SQL", lowered to ".sql", so it
// matches. Names under four bytes never match.
bool ends_with_sql(const std::string &name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char &c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == ".sql";
}

}  // namespace

// Hidden names are skipped. Entries are not checked to be regular files here; read_script rejects
// them later. The sort is by bytes, so "10_b.sql" comes before "2_a.sql".
std::vector<std::string> folder_scripts(const std::string &folder) {
    DIR *dir = ::opendir(folder.c_str());
    if (dir == nullptr) throw Failure(folder + ": cannot read the folder: " + std::strerror(errno));
    std::vector<std::string> names;
    while (dirent *entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name.empty() || name[0] == '.' || !ends_with_sql(name)) continue;
        names.push_back(std::move(name));
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    if (names.empty()) throw Failure(folder + ": no .sql file in the folder");
    // The folder is joined with a slash only when it lacks one, so "db/" and "db" give the same
    // paths.
    std::string prefix = folder.ends_with('/') ? folder : folder + "/";
    for (auto &name : names) name = prefix + name;
    return names;
}

namespace {

// `text` with C0 controls and DEL shown as \xNN, so that nothing read from
// a file reaches the terminal raw.
std::string visible(std::string_view text) {
    std::string out;
    static const char hex[] = "0123456789abcdef";
    for (unsigned char c : text) {
        // A tab (0x09) becomes \x09. Bytes from 0x80 up pass through unchanged, so UTF-8 text
        // stays readable.
        if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// One line of a script as it may be shown inside a message: control
// characters made visible, cut at a readable length.
std::string shown_line(std::string_view text, size_t at) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    bool cut = false;
    if (line.size() > 80) {
        size_t keep = 80;
        while (keep > 0 && (static_cast<unsigned char>(line[keep]) & 0xC0) == 0x80) --keep;  // whole characters
        line = line.substr(0, keep);
        cut = true;
    }
    std::string out = visible(line);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return cut ? out + "..." : out;
}

}  // namespace

// "-" and names ending in .sql count as SQL without any check that they exist. A folder counts
// only if it has a non-hidden .sql entry, and a failing stat or opendir gives false.
bool is_sql_source(const std::string &source) {
    if (source == "-") return true;
    if (ends_with_sql(source)) return true;
    // A folder is SQL when it holds SQL files; any other folder is left to
    // the database readers, which say it is a folder.
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    DIR *dir = ::opendir(source.c_str());
    if (dir == nullptr) return false;
    bool found = false;
    while (dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.' && ends_with_sql(entry->d_name)) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

namespace {

// A UTF-8 byte-order mark, which editors on some systems put first, is not
// SQL: it becomes blanks, so that every offset still matches the file.
void blank_byte_order_mark(SqlScript &script) {
    // Three blanks replace the three mark bytes, so offsets, lines and columns computed on the
    // text still match the file.
    if (script.text.starts_with("\xEF\xBB\xBF")) script.text.replace(0, 3, "   ");
}

}  // namespace

// A source that is not a folder, including one that does not exist, goes to read_script, which
// reports the reason. Scripts keep the order the sources were given in.
std::vector<SqlScript> load_sql_scripts(const std::vector<std::string> &sources) {
    std::vector<SqlScript> scripts;
    bool stdin_taken = false;
    for (const auto &source : sources) {
        if (source == "-") {
            // Standard input can be read only once, so a second "-" is refused.
            if (stdin_taken) throw Failure("standard input given twice");
            stdin_taken = true;
            // The printer reads the source lines of a diagnostic again from
            // /dev/stdin when standard input is a file; a pipe or a terminal
            // cannot be read twice, so its lines are not shown.
            struct stat st {};
            bool file = ::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode);
            scripts.push_back({"<stdin>", file ? "/dev/stdin" : "<stdin>", read_fd(STDIN_FILENO, "<stdin>")});
            continue;
        }
        struct stat st {};
        if (::stat(source.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            for (const auto &path : folder_scripts(source)) scripts.push_back(read_script(path));
        } else {
            scripts.push_back(read_script(source));
        }
    }
    for (auto &script : scripts) blank_byte_order_mark(script);
    return scripts;
}

// Files are compared by device and inode, so the same file reached through another path or a hard
// link is still caught. The check runs only when the output already exists as a regular file, and
// sources that fail stat are passed over.
void refuse_output_onto_sources(const std::string &output, const std::vector<std::string> &sources) {
    struct stat out {};
    if (output.empty() || output == "-" || ::stat(output.c_str(), &out) != 0 || !S_ISREG(out.st_mode)) return;
    for (const auto &source : sources) {
        if (source == "-") continue;
        struct stat st {};
        if (::stat(source.c_str(), &st) != 0) continue;
        std::vector<std::string> files = S_ISDIR(st.st_mode) ? folder_scripts(source) : std::vector{source};
        for (const auto &file : files) {
            struct stat f {};
            if (::stat(file.c_str(), &f) == 0 && f.st_dev == out.st_dev && f.st_ino == out.st_ino) {
                throw Failure(output + ": is the SQL file " + file + " that the map is drawn from; "
                              "the map would replace it (choose another output)");
            }
        }
    }
}

const char *dialect_name(SqlDialect dialect) {
    switch (dialect) {
        case SqlDialect::sqlite: return "SQLite";
        case SqlDialect::postgresql: return "PostgreSQL";
        default: return "unknown";
    }
}

size_t statement_start(std::string_view text, size_t offset) {
    size_t i = offset;
    while (i < text.size()) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
        } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
            size_t end = text.find('\n', i);
            i = end == std::string_view::npos ? text.size() : end + 1;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            size_t end = text.find("*/", i + 2);
            i = end == std::string_view::npos ? text.size() : end + 2;
        } else {
            break;
        }
    }
    return i;
}

void report_statement(const SqlScript &script, size_t statement_at, size_t error_at, const std::string &message,
                      bool skipped) {
    std::string_view text = script.text;
    // The offsets are clamped so the error never lies before the statement and neither lies past
    // the text.
    statement_at = std::min(statement_at, text.size());
    error_at = std::clamp(error_at, statement_at, text.size());
    uint32_t line = 1;
    size_t line_start = 0;
    // The line is counted from the newlines before error_at. The column is the 1-based byte count
    // from the start of that line, not a character count.
    for (size_t i = 0; i < error_at; ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    size_t first_line_start = text.rfind('\n', statement_at == 0 ? 0 : statement_at - 1);
    first_line_start = statement_at == 0 || first_line_start == std::string_view::npos ? 0 : first_line_start + 1;
    // The quoted snippet runs from the statement's start to the end of its line, cut to 80 bytes.
    std::string first_line = shown_line(text, std::max(first_line_start, statement_at));
    std::string full = visible(message) + " in the statement \"" + first_line + "\"" +
                       (skipped ? "; skipped (--keep-going)" : "");
    qel_diagnostic d{};
    d.level = skipped ? QEL_DIAG_WARNING : QEL_DIAG_ERROR;
    // file and message point into script.path and full, which outlive the emit call.
    d.file = script.path.c_str();
    d.line = line;
    d.column = static_cast<uint32_t>(error_at - line_start + 1);
    d.message = full.c_str();
    qel_diagnostic_emit(&d);
}

// Without keep_going the failure is shown as an error and the whole read stops with a throw. With
// it, the failure becomes a warning and the skip counter goes up.
void statement_failed(const SqlScript &script, size_t statement_at, size_t error_at, const std::string &message,
                      const SqlOptions &options, SqlSummary &summary) {
    report_statement(script, statement_at, error_at, message, options.keep_going);
    if (!options.keep_going) {
        throw Failure(script.shown + ": stopped at the failing statement (--keep-going skips such statements)");
    }
    ++summary.skipped;
}

Catalog read_sql_catalog(const std::vector<SqlScript> &scripts, const SqlOptions &options, const ReadOptions &read,
                         SqlSummary &summary) {
    summary.dialect = options.dialect;
    // When the dialect is guessed, summary records it so the choice can be reported.
    if (summary.dialect == SqlDialect::guess) {
        summary.dialect = guess_sql_dialect(scripts);
        summary.guessed = true;
    }
    Catalog catalog = summary.dialect == SqlDialect::sqlite ? read_sqlite_scripts(scripts, options, read, summary)
                                                            : read_postgres_scripts(scripts, options, read, summary);
    // A file holds no rows and no storage: both stay unknown.
    for (auto &rel : catalog.relations) {
        // -1 marks a statistic as unknown.
        rel.row_estimate = -1;
        rel.size_bytes = -1;
        for (auto &col : rel.columns) {
            col.distinct_count = -1;
            col.null_fraction = -1;
        }
    }
    // The database takes its name from the first script's stem. Standard input, or no scripts at
    // all, gives "stdin".
    std::string stem = scripts.empty() || scripts[0].shown == "<stdin>" ? "stdin" : file_stem(scripts[0].shown);
    catalog.database = stem;
    return catalog;
}

}  // namespace nolva::cli
