// Where a command writes its result: standard output, or a file.
//
// A regular file (or a new one) is replaced whole or not at all: the result
// goes to a short-named temporary file in the same folder, which is renamed
// over the target only when everything was written and synced. The replaced
// file keeps its permission bits. A symbolic link is followed and its target
// replaced, so the link stays. A character or block device or a named pipe
// is written in place (no temporary file, no rename), and a failed write is
// an error. Nothing is created before the result is ready to be written, so
// a run stopped during a long catalog read leaves nothing behind.
#ifndef NOLVA_TOOLS_OUTPUT_H
#define NOLVA_TOOLS_OUTPUT_H

#include <sys/types.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace nolva::cli {

// The value of -o/--output as Output takes it: empty when the option was not
// given. An empty value given on purpose (`-o "$UNSET"`) is a UsageError,
// not a quiet switch to standard output.
std::string output_name(const std::optional<std::string> &given);

class Output {
public:
    // `path` empty or "-" means standard output. Checks the place at once
    // (a missing or read-only folder, a directory, a socket), so that it is
    // reported before any long work; creates nothing. Throws Failure.
    explicit Output(std::string path);
    ~Output();  // removes the temporary file unless commit() succeeded
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;

    // The stream to write to; the file is opened on the first call.
    FILE *stream();
    void write(std::string_view bytes);
    // Flushes and syncs, then renames the temporary file over the target.
    // Throws Failure; the temporary file is gone either way.
    void commit();
    // The name shown in messages: the path, or "standard output".
    const std::string &shown_name() const { return shown_; }

private:
    enum class Mode { standard_output, replace, in_place };
    void open();
    void discard();
    [[noreturn]] void fail(const std::string &what, int err);

    Mode mode_ = Mode::standard_output;
    std::string shown_;
    std::string target_;     // the path after following symbolic links
    std::string folder_;     // where the temporary file goes
    std::string temp_path_;
    bool target_exists_ = false;
    mode_t target_mode_ = 0;
    uid_t target_uid_ = 0;
    gid_t target_gid_ = 0;
    FILE *stream_ = nullptr;
};

}  // namespace nolva::cli

#endif
