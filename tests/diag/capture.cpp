/*
 * Runs a test scenario in a forked child whose standard error is either a pipe or a raw
 * pseudo-terminal, and gathers every byte the child writes there. Both runners hand the write side
 * to run_child, which redirects fd 2, clears the two colour variables and applies the Env before
 * calling the scenario. Each parent then closes its own copy of the write side, so read_all stops
 * once the child is gone. Finally, wait_clean reaps the child and reports whether it exited with
 * status 0.
 */
#include "capture.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace diagtest {

namespace {

// _exit skips atexit handlers and the flushing of stdio buffers inherited from the parent, so the
// child writes nothing beyond what the scenario itself writes. Status 90 marks a failed dup2 as an
// unclean run.
[[noreturn]] void run_child(int err_fd, const std::function<void()> &scenario, const Env &env) {
    if (dup2(err_fd, STDERR_FILENO) < 0) _exit(90);
    if (err_fd != STDERR_FILENO) close(err_fd);
    // The variables are removed before the Env is applied, so an Env entry can still set either of
    // them.
    unsetenv("NO_COLOR");
    unsetenv("QEL_FORCE_COLOR");
    for (const auto &[name, value] : env) {
        if (value) setenv(name.c_str(), value->c_str(), 1);
    }
    scenario();
    _exit(0);
}

std::string read_all(int fd) {
    std::string out;
    char block[65536];
    for (;;) {
        const ssize_t got = read(fd, block, sizeof block);
        if (got > 0) {
            out.append(block, static_cast<size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // end of pipe, or EIO once a terminal's slave side is gone
        }
    }
    return out;
}

bool wait_clean(pid_t pid) {
    int status = 0;
    // Only EINTR is retried. Any other waitpid failure counts as an unclean exit.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

Captured run_piped(const std::function<void()> &scenario, const Env &env) {
    int fds[2];
    if (pipe(fds) != 0) return {"", false};
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return {"", false};
    }
    if (pid == 0) {
        close(fds[0]);
        run_child(fds[1], scenario, env);
    }
    // Without closing the parent's write end, the pipe would never report end of file and read_all
    // would block.
    close(fds[1]);
    std::string out = read_all(fds[0]);
    close(fds[0]);
    return {std::move(out), wait_clean(pid)};
}

Captured run_on_terminal(const std::function<void()> &scenario, const Env &env) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return {"", false};
    const char *name = ptsname(master);
    const int slave = name ? open(name, O_RDWR | O_NOCTTY) : -1;
    if (slave < 0) {
        close(master);
        return {"", false};
    }
    // cfmakeraw turns off output processing such as mapping LF to CR LF, along with echo.
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    const pid_t pid = fork();
    if (pid < 0) {
        close(slave);
        close(master);
        return {"", false};
    }
    if (pid == 0) {
        close(master);
        run_child(slave, scenario, env);
    }
    // After this close the child holds the only slave descriptor, which the read below depends on.
    close(slave);
    // Reading ends with EIO when the child, the last holder of the slave
    // side, has exited and every byte it wrote has been read.
    std::string out = read_all(master);
    close(master);
    return {std::move(out), wait_clean(pid)};
}

}  // namespace diagtest
