// Running nolva under conditions the plain runner cannot set up: standard
// output on a given file (/dev/full), signals ignored from the start (as
// under `nohup`), signals sent while it runs, and a time limit so that a
// run that would hang fails the test instead of stopping it.
#ifndef NOLVA_TESTS_CLI_SPAWN_H
#define NOLVA_TESTS_CLI_SPAWN_H

#include <sys/types.h>

#include <string>
#include <vector>

#include "cli_support.h"

namespace clitest {

struct SpawnSetup {
    std::string stdout_path;          // empty: captured into Outcome::out
    bool stdout_append = false;       // open stdout_path as `>>` does, not as `>`
    std::string stdin_path = "/dev/null";
    std::vector<int> ignored_signals; // set to SIG_IGN before nolva starts
    double time_limit_seconds = 20;   // then the run is killed
    bool as_nobody = false;           // when run by root: as user and group 65534
};

class Running {
public:
    Running(const std::vector<std::string> &args, const SpawnSetup &setup = {});
    ~Running();  // kills the run if it is still going
    Running(const Running &) = delete;
    Running &operator=(const Running &) = delete;

    void send(int signo) const;
    // Waits for the end (or the time limit) and collects what was printed.
    Outcome wait();
    bool timed_out() const { return timed_out_; }

private:
    TempDir io_;
    SpawnSetup setup_;
    pid_t pid_ = -1;
    bool timed_out_ = false;
};

// Starts, waits and collects in one step.
Outcome run_nolva_with(const std::vector<std::string> &args, const SpawnSetup &setup, bool *timed_out = nullptr);

}  // namespace clitest

#endif
