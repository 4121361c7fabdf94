/*
 * Checks and reads input files through POSIX calls, so that the messages name what the path
 * actually is. require_database_file rejects anything that exists but is not a non-empty regular
 * file, and it accepts an empty file whose "-wal" companion holds data. read_regular_file opens
 * without blocking, checks the type and size on the open descriptor, then reads in 64 KiB chunks
 * under the byte limit.
 */
#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "errors.h"

namespace nolva::cli {

std::string file_kind(mode_t mode) {
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

void require_database_file(const std::string &path) {
    struct stat st {};
    // A path that cannot be stat'ed is not rejected here; whatever opens it reports the error.
    if (::stat(path.c_str(), &st) != 0) return;
    if (!S_ISREG(st.st_mode)) throw Failure(path + ": is " + file_kind(st.st_mode) + ", not a SQLite database file");
    if (st.st_size > 0) return;
    // A database in WAL mode may still have all of its pages in the -wal file.
    struct stat wal {};
    std::string wal_path = path + "-wal";
    if (::stat(wal_path.c_str(), &wal) == 0 && S_ISREG(wal.st_mode) && wal.st_size > 0) return;
    throw Failure(path + ": is empty, not a SQLite database");
}

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::string limit_text(uint64_t limit) {
    // 2^31 gives "2 GiB", while a limit that is not a whole number of GiB is shown in bytes.
    if (limit >= (uint64_t{1} << 30) && limit % (uint64_t{1} << 30) == 0) {
        return std::to_string(limit >> 30) + " GiB";
    }
    return std::to_string(limit) + " bytes";
}

}  // namespace

std::string read_regular_file(const std::string &path, uint64_t limit, const std::string &what) {
    // O_NONBLOCK: opening a named pipe must not wait for a writer.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        int err = errno;
        throw Failure(path + ": cannot read " + what + ": " + (err == ENOENT ? "no such file" : std::strerror(err)));
    }
    struct stat st {};
    // fstat on the opened descriptor checks the same file that will be read, even if the path is
    // swapped afterwards.
    if (::fstat(fd.get(), &st) != 0) throw Failure(path + ": cannot read " + what + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) {
        throw Failure(path + ": is " + file_kind(st.st_mode) + "; " + what + " must be a regular file");
    }
    auto too_large = [&] {
        return Failure(path + ": larger than " + limit_text(limit) + ", too large for " + what);
    };
    if (static_cast<uint64_t>(st.st_size) > limit) throw too_large();
    int flags = ::fcntl(fd.get(), F_GETFL);
    // Blocking reads are restored for the read loop; if F_GETFL fails, the descriptor stays
    // non-blocking.
    if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    std::string bytes;
    bytes.reserve(static_cast<size_t>(st.st_size));
    char buffer[1 << 16];
    while (true) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        // A read interrupted by a signal is simply retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw Failure(path + ": cannot read " + what + ": " + std::strerror(errno));
        if (n == 0) break;
        // A file that grows while it is read is still held to the limit.
        if (bytes.size() + static_cast<size_t>(n) > limit) throw too_large();
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
}

}  // namespace nolva::cli
