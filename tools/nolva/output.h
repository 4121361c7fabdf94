// Where a command writes its result: standard output, or a file that is
// replaced whole. A file is written to a temporary file beside it and
// renamed over the target only when everything was written, so a failure or
// an interrupt never leaves a partial or truncated result behind.
#ifndef NOLVA_TOOLS_OUTPUT_H
#define NOLVA_TOOLS_OUTPUT_H

#include <cstdio>
#include <string>
#include <string_view>

namespace nolva::cli {

class Output {
public:
    // `path` empty or "-" means standard output. For a file, the temporary
    // file is created at once, so a missing folder or a read-only place is
    // reported before any long work. Throws Failure.
    explicit Output(std::string path);
    ~Output();  // removes the temporary file unless commit() succeeded
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;

    FILE *stream() { return stream_; }
    void write(std::string_view bytes);
    // Flushes and syncs, then renames the temporary file over the target.
    // Throws Failure; the temporary file is gone either way.
    void commit();
    // The name shown in messages: the path, or "standard output".
    const std::string &shown_name() const { return shown_; }

private:
    void discard();

    std::string path_;
    std::string temp_path_;
    std::string shown_;
    FILE *stream_ = nullptr;
    bool to_stdout_ = false;
};

}  // namespace nolva::cli

#endif
