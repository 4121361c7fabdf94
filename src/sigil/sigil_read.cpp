// Reading a whole sigil file into memory in one piece.
#include "sigil_read.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Fails the read: releases what was taken and keeps a usable error number,
// so the message never reads "Success".
bool fail(std::FILE *file, char *buffer, int error, int *error_out) noexcept {
    if (file != nullptr) std::fclose(file);
    std::free(buffer);
    *error_out = error != 0 ? error : EIO;
    return false;
}

}  // namespace

bool sp_read_file(const char *path, char **text_out, size_t *length_out, int *error_out) noexcept {
    *text_out = nullptr;
    *length_out = 0;
    *error_out = 0;
    errno = 0;
    std::FILE *file = std::fopen(path, "rb");
    if (file == nullptr) return fail(nullptr, nullptr, errno, error_out);
    // A directory opens for reading on Linux but has no bytes to give; its
    // reported size can be huge, so refuse it before sizing a buffer.
    struct stat info;
    if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        return fail(file, nullptr, EISDIR, error_out);
    }
    if (std::fseek(file, 0, SEEK_END) != 0) return fail(file, nullptr, errno, error_out);
    const long end = std::ftell(file);
    if (end < 0) return fail(file, nullptr, errno, error_out);
    if (std::fseek(file, 0, SEEK_SET) != 0) return fail(file, nullptr, errno, error_out);
    // A long position always fits a size_t with room for the terminator.
    const auto size = static_cast<size_t>(end);
    auto *buffer = static_cast<char *>(std::calloc(size + 1, 1));
    if (buffer == nullptr) return fail(file, nullptr, ENOMEM, error_out);
    errno = 0;
    const size_t got = std::fread(buffer, 1, size, file);
    if (got < size) return fail(file, buffer, errno, error_out);
    std::fclose(file);
    *text_out = buffer;
    // The text ends at its first NUL byte, if it holds one.
    *length_out = ::strnlen(buffer, size);
    return true;
}
