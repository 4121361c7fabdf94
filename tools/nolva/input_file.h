// The files a command reads, checked before anything opens them for real:
// only a regular file will do. A named pipe, a device or a socket would
// block the reader forever or stream without end (/dev/zero), and an empty
// file is no database.
#ifndef NOLVA_TOOLS_INPUT_FILE_H
#define NOLVA_TOOLS_INPUT_FILE_H

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace nolva::cli {

// "a directory", "a named pipe (FIFO)", "a character device", ... for the
// file type bits of `mode`.
std::string file_kind(mode_t mode);

// Throws Failure when `path` exists but is not a regular file, or is an
// empty one. A path that cannot be examined is left to the reader, which
// names the cause. Never opens the file, so it cannot block.
void require_database_file(const std::string &path);

// The largest map `nolva view` reads.
inline constexpr uint64_t max_map_bytes = uint64_t{4} << 30;  // 4 GiB

// The whole of the regular file `path`, at most `limit` bytes. Opened
// without blocking and checked with fstat, so a named pipe or a device is
// refused at once; `what` names the file in messages ("the map"). Throws
// Failure.
std::string read_regular_file(const std::string &path, uint64_t limit, const std::string &what);

}  // namespace nolva::cli

#endif
