#include "output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "errors.h"

namespace nolva::cli {

namespace {

// The temporary file that a signal handler must remove. One output at a time
// is written, so one slot is enough; the handler only reads it.
char g_pending_temp[4096];
volatile sig_atomic_t g_has_pending = 0;

extern "C" void remove_pending_and_exit(int signo) {
    if (g_has_pending) ::unlink(g_pending_temp);
    std::signal(signo, SIG_DFL);
    ::raise(signo);
}

void watch_temp(const std::string &path) {
    if (path.size() >= sizeof g_pending_temp) return;
    std::memcpy(g_pending_temp, path.c_str(), path.size() + 1);
    g_has_pending = 1;
    for (int signo : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        action.sa_handler = remove_pending_and_exit;
        sigemptyset(&action.sa_mask);
        ::sigaction(signo, &action, nullptr);
    }
}

void unwatch_temp() { g_has_pending = 0; }

std::string folder_of(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string base_of(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

Output::Output(std::string path) : path_(std::move(path)) {
    if (path_.empty() || path_ == "-") {
        to_stdout_ = true;
        stream_ = stdout;
        shown_ = "standard output";
        return;
    }
    shown_ = path_;
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        throw Failure(shown_ + ": is a directory");
    }
    std::string folder = folder_of(path_);
    temp_path_ = folder + "/." + base_of(path_) + ".tmp-XXXXXX";
    int fd = ::mkstemp(temp_path_.data());
    if (fd < 0) {
        int err = errno;
        temp_path_.clear();
        throw Failure(shown_ + ": cannot write in " + folder + ": " + std::strerror(err));
    }
    watch_temp(temp_path_);
    // mkstemp makes the file private; a result file gets the usual
    // permissions (what the umask allows of rw-rw-rw-).
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    stream_ = ::fdopen(fd, "wb");
    if (stream_ == nullptr) {
        int err = errno;
        ::close(fd);
        discard();
        throw Failure(shown_ + ": " + std::strerror(err));
    }
}

Output::~Output() { discard(); }

void Output::discard() {
    if (!to_stdout_ && stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temp_path_.empty()) {
        ::unlink(temp_path_.c_str());
        temp_path_.clear();
        unwatch_temp();
    }
}

void Output::write(std::string_view bytes) {
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), stream_);
}

void Output::commit() {
    if (to_stdout_) {
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            int err = errno;
            throw Failure("cannot write to standard output: " + std::string(std::strerror(err)));
        }
        return;
    }
    if (stream_ == nullptr) throw Failure(shown_ + ": output already closed");
    int err = 0;
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) err = errno ? errno : EIO;
    if (err == 0 && ::fsync(::fileno(stream_)) != 0) err = errno;
    int closed = std::fclose(stream_);
    stream_ = nullptr;
    if (err == 0 && closed != 0) err = errno;
    if (err == 0 && ::rename(temp_path_.c_str(), path_.c_str()) != 0) err = errno;
    if (err != 0) {
        discard();
        throw Failure(shown_ + ": cannot write: " + std::strerror(err));
    }
    temp_path_.clear();
    unwatch_temp();
}

}  // namespace nolva::cli
