// Reading one line of a source file for the diagnostic snippet.
//
// The file is read in large blocks and scanned with memchr, so finding a line
// deep in a big file, or reading one enormous line, costs time linear in the
// bytes read. The line's text grows in a heap buffer that starts at 256 bytes
// and doubles, so appending is amortised linear as well.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "qel_diagnostic.h"

namespace {

// The text of the wanted line, held in a malloc'd buffer that always has room
// for its terminating NUL.
class LineText {
public:
    LineText() noexcept : data_(static_cast<char *>(std::malloc(kFirstCapacity))) {
        if (data_ != nullptr) capacity_ = kFirstCapacity;
    }
    ~LineText() { std::free(data_); }
    LineText(const LineText &) = delete;
    LineText &operator=(const LineText &) = delete;

    bool ok() const noexcept { return data_ != nullptr; }

    // Appends `bytes` leaving out every CR. False when memory runs out.
    bool append_without_cr(const char *bytes, size_t count) noexcept {
        while (count > 0) {
            const void *cr = std::memchr(bytes, '\r', count);
            const size_t run = cr ? static_cast<size_t>(static_cast<const char *>(cr) - bytes) : count;
            if (run > 0 && !append(bytes, run)) return false;
            const size_t used = cr ? run + 1 : run;
            bytes += used;
            count -= used;
        }
        return true;
    }

    // Terminates the text and hands the buffer to the caller.
    char *release() noexcept {
        data_[length_] = '\0';
        char *text = data_;
        data_ = nullptr;
        return text;
    }

private:
    static constexpr size_t kFirstCapacity = 256;

    bool append(const char *bytes, size_t count) noexcept {
        if (count > SIZE_MAX - 1 - length_) return false;
        const size_t needed = length_ + count + 1;
        if (needed > capacity_) {
            size_t grown = capacity_;
            while (grown < needed) {
                if (grown > SIZE_MAX / 2) return false;
                grown *= 2;
            }
            void *moved = std::realloc(data_, grown);
            if (moved == nullptr) return false;
            data_ = static_cast<char *>(moved);
            capacity_ = grown;
        }
        std::memcpy(data_ + length_, bytes, count);
        length_ += count;
        return true;
    }

    char *data_;
    size_t length_ = 0;
    size_t capacity_ = 0;
};

// A file descriptor closed with the object.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const char *path) noexcept : fd_(::open(path, O_RDONLY | O_CLOEXEC)) {}
    ~ReadOnlyFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;

    bool ok() const noexcept { return fd_ >= 0; }

    // Bytes read into `buffer`: 0 at the end of the file, -1 on a read error.
    ssize_t read_some(char *buffer, size_t size) noexcept {
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, size);
            if (got >= 0 || errno != EINTR) return got;
        }
    }

private:
    int fd_;
};

}  // namespace

extern "C" NOLVA_API char *qel_read_source_line(const char *path, uint32_t line) {
    if (path == nullptr || line == 0) return nullptr;
    ReadOnlyFile file(path);
    if (!file.ok()) return nullptr;
    LineText text;
    if (!text.ok()) return nullptr;

    char block[16384];
    uint32_t current = 1;  // number of the line that starts at the scan position
    for (;;) {
        const ssize_t got = file.read_some(block, sizeof block);
        // A read error (a directory, a failing device) means the line cannot
        // be read; it is not an end of file that would yield a short line.
        if (got < 0) return nullptr;
        if (got == 0) break;
        const char *pos = block;
        const char *const end = block + got;
        while (current < line && pos < end) {
            const void *lf = std::memchr(pos, '\n', static_cast<size_t>(end - pos));
            if (lf == nullptr) {
                pos = end;
                break;
            }
            ++current;
            pos = static_cast<const char *>(lf) + 1;
        }
        if (current < line) continue;
        const void *lf = std::memchr(pos, '\n', static_cast<size_t>(end - pos));
        const char *stop = lf ? static_cast<const char *>(lf) : end;
        if (!text.append_without_cr(pos, static_cast<size_t>(stop - pos))) return nullptr;
        if (lf != nullptr) return text.release();
    }
    // End of file: the wanted line is complete if it had begun.
    if (current < line) return nullptr;
    return text.release();
}
