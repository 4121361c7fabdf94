// Running `nolva sigil check` through the shell, for the cases that need a
// chosen standard input or working folder.
#ifndef NOLVA_TESTS_CLI_SIGIL_SHELL_H
#define NOLVA_TESTS_CLI_SIGIL_SHELL_H

#include <string>
#include <vector>

#include "cli_support.h"

namespace clitest {

// A word quoted for the shell.
std::string shell_quoted(const std::string &word);

// Runs `nolva sigil check ARGS < stdin_path` in `folder` (empty: the test's
// own) without colour, stopped after 20 seconds, so a read that blocks fails
// the test instead of hanging it.
Outcome sigil_check_in_shell(const std::vector<std::string> &args, const std::string &stdin_path,
                             const std::string &folder = "");

}  // namespace clitest

#endif
