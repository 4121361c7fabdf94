// Reading a whole sigil file into memory.
#ifndef NOLVA_SIGIL_READ_H
#define NOLVA_SIGIL_READ_H

#include <cstddef>

// Reads the file at `path` in binary mode into a NUL-terminated heap buffer
// (`*text_out`, released with free) and sets `*length_out` to the length of
// its text, which ends at the first NUL byte. On failure returns false with
// nothing allocated and `*error_out` set to a non-zero error number.
bool sp_read_file(const char *path, char **text_out, size_t *length_out, int *error_out) noexcept;

#endif
