// `nolva`: draws the map of a real database and checks sigil files. It reaches
// the library only through its public C headers, like any other caller.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include <nolva_render.h>

#include "cli_args.h"
#include "commands.h"
#include "errors.h"
#include "terminal_text.h"

using namespace nolva::cli;

namespace nolva::cli {

std::string main_help() {
    return "Usage: nolva COMMAND [options]\n"
           "\n"
           "Draws navigable maps of databases and checks qel sigil metadata files.\n"
           "\n"
           "Commands:\n"
           "  map SOURCE          draw the map of a SQLite file or a PostgreSQL, MySQL or\n"
           "                      MariaDB database\n"
           "  view MAP.svg        wrap a map into an interactive HTML page\n"
           "  sigil check FILE... parse and validate sigil metadata files\n"
           "  help [COMMAND]      show the help of nolva or of a command\n"
           "\n"
           "Options:\n"
           "  -h, --help          show this help\n"
           "  -V, --version       show the release and the library's identity\n"
           "\n"
           "Examples:\n"
           "  nolva map shop.db -o shop.svg\n"
           "  nolva map \"postgresql://me@localhost/shop\" --html -o shop.html\n"
           "  nolva map \"mysql://me@db.example/shop\" -o shop.svg\n"
           "  nolva sigil check build/*.sigil --format json\n"
           "\n"
           "Run 'nolva COMMAND --help' for the options of a command.\n";
}

// Two numbers name what is running. The release (the CMake project version)
// is what packages, the shared library's file name (libnolva_ravuzo.so.3, its
// major number is the ABI) and the pkg-config and CMake files carry; the
// identity is the text the loaded library itself reports, which callers and
// maps use to tell its behaviour apart.
std::string version_text() {
    return std::string("nolva ") + NOLVA_RELEASE + "\n" +
           "release " + NOLVA_RELEASE + ": the package, libnolva_ravuzo.so." + NOLVA_RELEASE_MAJOR +
           ", pkg-config and CMake\n" + "library identity " + nolva_render_version() +
           ": reported by the loaded libnolva_ravuzo (nolva_render_version)\n";
}

}  // namespace nolva::cli

namespace {

const std::vector<std::string> commands = {"map", "view", "sigil", "help"};

int dispatch(const std::vector<std::string> &args) {
    if (args.empty()) {
        std::fputs(main_help().c_str(), stderr);
        return exit_usage;
    }
    const std::string &word = args[0];
    std::span<const std::string> rest(args.data() + 1, args.size() - 1);
    if (word == "-h" || word == "--help") {
        std::fputs(main_help().c_str(), stdout);
        return exit_ok;
    }
    if (word == "-V" || word == "--version") {
        std::fputs(version_text().c_str(), stdout);
        return exit_ok;
    }
    if (word == "help") {
        if (rest.empty()) {
            std::fputs(main_help().c_str(), stdout);
            return exit_ok;
        }
        std::vector<std::string> again(rest.begin(), rest.end());
        again.push_back("--help");
        return dispatch(again);
    }
    if (word == "map") return run_map(rest);
    if (word == "view") return run_view(rest);
    if (word == "sigil") return run_sigil(rest);
    if (word.starts_with("-")) {
        std::vector<std::string> options = {"--help", "--version", "-h", "-V"};
        std::string near = nearest_word(word, options);
        throw UsageError("unknown option '" + word + "'",
                         near.empty() ? "see 'nolva --help'" : "did you mean '" + near + "'?");
    }
    std::string near = nearest_word(word, commands);
    throw UsageError("unknown command '" + word + "'",
                     near.empty() ? "see 'nolva --help'" : "did you mean 'nolva " + near + "'?");
}

}  // namespace

namespace {

// One line of a message on standard error. Messages quote names and paths
// from input, so their control characters are made visible here, once for
// every message.
void say(const std::string &text) { std::fprintf(stderr, "nolva: %s\n", visible(text).c_str()); }

// What was printed on standard output must have arrived: help or a report
// into a full disk is a failure, not a success.
int finish_stdout(int status) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    int err = errno ? errno : EIO;
    say(std::string("cannot write to standard output: ") + std::strerror(err));
    return status == exit_ok ? exit_failure : status;
}

}  // namespace

int main(int argc, char **argv) {
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        return finish_stdout(dispatch(args));
    } catch (const UsageError &e) {
        say(e.what());
        if (!e.hint().empty()) say("hint: " + e.hint());
        return exit_usage;
    } catch (const Failure &e) {
        say(e.what());
        return exit_failure;
    } catch (const std::bad_alloc &) {
        std::fputs("nolva: out of memory\n", stderr);
        return exit_failure;
    } catch (const std::exception &e) {
        say(e.what());
        return exit_failure;
    }
}
