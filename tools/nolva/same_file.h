// Guards against a command destroying its own input: the output file must
// not be the source, an attached file or one of their journals, however it
// is spelled (another path, "..", a symbolic or a hard link), and one file
// is not read twice. Files are compared by device and inode.
#ifndef NOLVA_TOOLS_SAME_FILE_H
#define NOLVA_TOOLS_SAME_FILE_H

#include <string>
#include <vector>

namespace nolva::cli {

// Whether `a` and `b` both exist and are the same file.
bool same_file(const std::string &a, const std::string &b);

// Throws Failure when `output` (a path; empty or "-" is standard output,
// checked through its descriptor) is one of `inputs` or the -wal, -shm or
// -journal file beside one of them. An input "-" is standard input.
void refuse_output_over_inputs(const std::string &output, const std::vector<std::string> &inputs);

// Throws UsageError when two of `inputs` are the same file.
void refuse_repeated_inputs(const std::vector<std::string> &inputs);

}  // namespace nolva::cli

#endif
