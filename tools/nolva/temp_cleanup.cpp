/*
 * Holds one pending temporary path in a fixed static buffer: remove_on_signal copies it in and
 * keep_on_signal forgets it. The first remove_on_signal call installs a handler for SIGINT,
 * SIGTERM and SIGHUP. That handler unlinks the pending path, restores the default action and
 * raises the signal again, so the process still ends by that signal.
 */
#include "temp_cleanup.h"

#include <unistd.h>

#include <csignal>
#include <cstring>

namespace nolva::cli {

namespace {

// The handler only reads these: one output is written at a time.
char g_pending[4096];
volatile sig_atomic_t g_has_pending = 0;

extern "C" void remove_pending_and_die(int signo) {
    if (g_has_pending) ::unlink(g_pending);
    std::signal(signo, SIG_DFL);
    ::raise(signo);
}

void install_handlers_once() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int signo : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        if (::sigaction(signo, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = remove_pending_and_die;
        sigemptyset(&action.sa_mask);
        ::sigaction(signo, &action, nullptr);
    }
}

}  // namespace

void remove_on_signal(const std::string &path) {
    if (path.size() >= sizeof g_pending) return;
    install_handlers_once();
    // The flag is cleared before the copy, so a signal arriving mid-copy does not unlink a
    // half-copied path.
    g_has_pending = 0;
    std::memcpy(g_pending, path.c_str(), path.size() + 1);
    g_has_pending = 1;
}

void keep_on_signal() { g_has_pending = 0; }

}  // namespace nolva::cli
