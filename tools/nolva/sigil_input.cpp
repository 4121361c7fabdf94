/*
 * Reads a sigil file's bytes without blocking on what the path names. For "-", standard input is
 * read to its end without any check on what it is. A named path is opened non-blocking, checked
 * with fstat and refused unless it is a regular file, then read whole. Every failure comes back as
 * a SigilInput whose reason is strerror text or a fixed phrase. SigilSnapshot copies checked bytes
 * into an anonymous memory file and exposes a /proc path to it, so a parser that only opens paths
 * reads those same bytes.
 */
#include "sigil_input.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace nolva::cli {

namespace {

// Appends everything `fd` gives until its end; false with errno on a failure.
bool read_all(int fd, std::string &bytes) {
    char block[65536];
    for (;;) {
        // EINTR retries the read; a return of 0 is end of file, so the loop runs until the source
        // is drained.
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got > 0) {
            bytes.append(block, static_cast<size_t>(got));
        } else if (got == 0) {
            return true;
        } else if (errno != EINTR) {
            return false;
        }
    }
}

SigilInput failed(const std::string &reason) {
    SigilInput input;
    input.reason = reason;
    return input;
}

}  // namespace

SigilInput read_sigil_input(const std::string &path) {
    SigilInput input;
    if (path == "-") {
        if (!read_all(STDIN_FILENO, input.bytes)) return failed(std::strerror(errno));
        input.ok = true;
        return input;
    }
    // O_NONBLOCK: opening a FIFO must not wait for a writer; for a regular
    // file it changes nothing.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return failed(std::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // errno is saved first because close may overwrite it before strerror reads it.
        const int error = errno;
        ::close(fd);
        return failed(std::strerror(error));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        // A directory reports the system's EISDIR text; a FIFO, device or socket gets the fixed
        // phrase.
        return failed(S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file");
    }
    // st_size only sizes the reservation; a file that grows meanwhile is still read to its end.
    if (info.st_size > 0) input.bytes.reserve(static_cast<size_t>(info.st_size));
    const bool read = read_all(fd, input.bytes);
    const int error = errno;
    ::close(fd);
    if (!read) return failed(std::strerror(error));
    input.ok = true;
    return input;
}

SigilSnapshot::SigilSnapshot(const std::string &bytes) {
    // If memfd_create fails, fd_ stays negative and ok() reports false.
    fd_ = ::memfd_create("nolva-sigil", MFD_CLOEXEC);
    if (fd_ < 0) return;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
        // A write of 0 bytes is treated as failure, so the loop cannot spin forever.
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        done += static_cast<size_t>(put);
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
    // Without /proc the memory file has no name to open it by.
    if (::access(path_.c_str(), R_OK) != 0) {
        ::close(fd_);
        fd_ = -1;
        path_.clear();
    }
}

SigilSnapshot::~SigilSnapshot() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace nolva::cli
