// An anonymous in-memory file with a path, for APIs that read files by name.
#ifndef NOLVA_FUZZ_MEMFILE_H
#define NOLVA_FUZZ_MEMFILE_H

#include <string>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

// Wraps an anonymous memfd, reachable by name as /proc/self/fd/N while the object lives.
class MemFile {
public:
    explicit MemFile(std::string_view contents) {
        fd_ = memfd_create("fuzz-input", 0);
        if (fd_ < 0) return;
        size_t off = 0;
        while (off < contents.size()) {
            ssize_t n = write(fd_, contents.data() + off, contents.size() - off);
            // A failed write stops copying; ok() stays true and the file holds what was written so
            // far.
            if (n <= 0) break;
            off += static_cast<size_t>(n);
        }
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~MemFile() {
        if (fd_ >= 0) close(fd_);
    }
    // Copies are deleted so the descriptor is closed exactly once.
    MemFile(const MemFile &) = delete;
    MemFile &operator=(const MemFile &) = delete;
    bool ok() const { return fd_ >= 0; }
    const char *path() const { return path_.c_str(); }

private:
    int fd_ = -1;
    std::string path_;
};

#endif
