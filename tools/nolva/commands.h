// The commands of `nolva`. Each takes the words after its name, returns the
// exit status, and throws UsageError or Failure for main() to report.
#ifndef NOLVA_TOOLS_COMMANDS_H
#define NOLVA_TOOLS_COMMANDS_H

#include <span>
#include <string>

namespace nolva::cli {

int run_map(std::span<const std::string> args);
int run_view(std::span<const std::string> args);
int run_sigil(std::span<const std::string> args);

// The help of the whole tool (`nolva --help`).
std::string main_help();

}  // namespace nolva::cli

#endif
