// Reading a sigil file for `nolva sigil check` without ever blocking on it:
// a named file must be a regular file (a FIFO, a device or a directory is
// refused without waiting for a writer), and "-" is standard input, read to
// its end.
#ifndef NOLVA_TOOLS_SIGIL_INPUT_H
#define NOLVA_TOOLS_SIGIL_INPUT_H

#include <string>

namespace nolva::cli {

// What the user is shown for standard input.
inline constexpr const char *stdin_name = "<stdin>";

struct SigilInput {
    bool ok = false;
    std::string bytes;   // the whole file, NUL bytes included
    std::string reason;  // why it could not be read, when !ok
};

// Reads `path` ("-": standard input) in one piece.
SigilInput read_sigil_input(const std::string &path);

// A file that holds `bytes`, readable by path for as long as the object
// lives: an anonymous memory file, so the library's parser reads exactly the
// bytes that were checked here, once, whatever happens to the named file.
class SigilSnapshot {
public:
    explicit SigilSnapshot(const std::string &bytes);
    ~SigilSnapshot();
    SigilSnapshot(const SigilSnapshot &) = delete;
    SigilSnapshot &operator=(const SigilSnapshot &) = delete;

    bool ok() const { return fd_ >= 0; }
    const std::string &path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace nolva::cli

#endif
