/*
 * Builds one shell command line for `nolva sigil check` with each word wrapped in single quotes,
 * runs it with std::system, and collects the exit status, standard output and standard error from
 * files in a temporary folder.
 */
#include "sigil_shell.h"

#include <sys/wait.h>

#include <cstdlib>

namespace clitest {

std::string shell_quoted(const std::string &word) {
    std::string quoted = "'";
    // A quote closes the quoting, is escaped, then reopens it: it's becomes 'it'\''s'.
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

Outcome sigil_check_in_shell(const std::vector<std::string> &args, const std::string &stdin_path,
                             const std::string &folder) {
    TempDir io;
    std::string command = folder.empty() ? "" : "cd " + shell_quoted(folder) + " && ";
    command += "NO_COLOR=1 timeout 20 " + shell_quoted(NOLVA_CLI) + " sigil check";
    for (const auto &arg : args) command += " " + shell_quoted(arg);
    command += " < " + shell_quoted(stdin_path) + " > " + shell_quoted(io.file("out")) + " 2> " +
               shell_quoted(io.file("err"));
    const int raw = std::system(command.c_str());
    Outcome run;
    // -1 when the shell did not exit normally, for instance when a signal ended it.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = read_file(io.file("out"));
    run.err = read_file(io.file("err"));
    return run;
}

}  // namespace clitest
