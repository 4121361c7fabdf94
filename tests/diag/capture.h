// Runs a scenario in a child process and returns the bytes it wrote to
// standard error. The colour decision of the diagnostics printer is cached
// for the life of a process, so every scenario gets a fresh one.
#ifndef NOLVA_TEST_DIAG_CAPTURE_H
#define NOLVA_TEST_DIAG_CAPTURE_H

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace diagtest {

// Environment of the child: NO_COLOR and QEL_FORCE_COLOR are always removed
// first, then these are set (a nullopt value leaves the variable unset).
using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;

struct Captured {
    std::string err;     // everything written to fd 2
    bool exited_cleanly; // the child returned from the scenario and exited with 0
};

// Standard error is a pipe (not a terminal).
Captured run_piped(const std::function<void()> &scenario, const Env &env = {});

// Standard error is the slave side of a pseudo-terminal in raw mode, so the
// bytes arrive unchanged.
Captured run_on_terminal(const std::function<void()> &scenario, const Env &env = {});

}  // namespace diagtest

#endif
