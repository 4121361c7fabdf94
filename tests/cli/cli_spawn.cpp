/*
 * Runs the nolva binary at NOLVA_CLI as a child process with its standard streams on files, then
 * gives back its exit status and output. The constructor forks and execs at once; wait() polls
 * until the child ends or the time limit passes, then reads the captured files from the TempDir
 * io_. pid_ is the state they share: wait() sets it to -1 after reaping, so the destructor only
 * kills and reaps a child nobody waited for. run_nolva_with does all three steps in one call.
 */
#include "cli_spawn.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace clitest {

// argv points into words, which stays alive until execv; a failed fork leaves pid_ at -1, which
// wait() reports.
Running::Running(const std::vector<std::string> &args, const SpawnSetup &setup) : setup_(setup) {
    std::vector<std::string> words = {NOLVA_CLI};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (auto &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::string out = setup_.stdout_path.empty() ? io_.file("out") : setup_.stdout_path;
    std::string err = io_.file("err");
    pid_ = ::fork();
    if (pid_ == 0) {
        // Ignored signals stay ignored across execv, so nolva starts with them already set.
        for (int signo : setup_.ignored_signals) ::signal(signo, SIG_IGN);
        int in_fd = ::open(setup_.stdin_path.c_str(), O_RDONLY);
        int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | (setup_.stdout_append ? O_APPEND : O_TRUNC), 0600);
        int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Exit codes 126 (a file would not open), 125 (dropping privileges failed) and 127 (exec
        // failed) reach the test as the run's status.
        if (in_fd < 0 || out_fd < 0 || err_fd < 0) ::_exit(126);
        ::dup2(in_fd, 0);
        ::dup2(out_fd, 1);
        ::dup2(err_fd, 2);
        // Files first: the run's own folder stays private to the test.
        if (setup_.as_nobody && ::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 ||
                                                     ::setuid(65534) != 0)) {
            ::_exit(125);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
}

Running::~Running() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

void Running::send(int signo) const {
    if (pid_ > 0) ::kill(pid_, signo);
}

Outcome Running::wait() {
    Outcome run;
    if (pid_ < 0) {
        run.err = "cannot start nolva";
        return run;
    }
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(static_cast<long>(setup_.time_limit_seconds * 1000));
    int status = 0;
    // WNOHANG returns 0 while the child still runs, so the loop checks the deadline every 5 ms.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            timed_out_ = true;
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Marks the child as reaped so the destructor does not signal a pid that may be reused.
    pid_ = -1;
    // Death by signal is reported as 128 plus the signal number, so a SIGKILL at the time limit
    // gives 137.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Output is read back only when it was captured, not sent to a caller's file.
    if (setup_.stdout_path.empty()) run.out = read_file(io_.file("out"));
    run.err = read_file(io_.file("err"));
    return run;
}

Outcome run_nolva_with(const std::vector<std::string> &args, const SpawnSetup &setup, bool *timed_out) {
    Running running(args, setup);
    Outcome run = running.wait();
    if (timed_out) *timed_out = running.timed_out();
    return run;
}

}  // namespace clitest
