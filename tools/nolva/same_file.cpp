/*
 * Compares files by device and inode from stat, so two spellings of one path count as the same
 * file. The output is checked once against each input, standard input and each input's journal
 * files, and the inputs are checked against each other pairwise.
 */
#include "same_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include "errors.h"

namespace nolva::cli {

namespace {

// Takes the first file already stat'ed, so the output is stat'ed only once; a path that cannot be
// stat'ed, such as an absent journal, never matches.
bool same_id(const struct stat &a, const std::string &b) {
    struct stat sb {};
    return ::stat(b.c_str(), &sb) == 0 && a.st_dev == sb.st_dev && a.st_ino == sb.st_ino;
}

}  // namespace

bool same_file(const std::string &a, const std::string &b) {
    struct stat sa {};
    return ::stat(a.c_str(), &sa) == 0 && same_id(sa, b);
}

void refuse_output_over_inputs(const std::string &output, const std::vector<std::string> &inputs) {
    // Standard output may be an input too: `nolva map x.db >> x.db`.
    bool to_stdout = output.empty() || output == "-";
    std::string shown = to_stdout ? "standard output" : output;
    struct stat st {};
    int found = to_stdout ? ::fstat(STDOUT_FILENO, &st) : ::stat(output.c_str(), &st);
    // A missing output, or standard output going to a pipe or terminal, ends the check at once.
    if (found != 0 || !S_ISREG(st.st_mode)) return;  // inputs are regular files
    for (const auto &input : inputs) {
        struct stat in {};
        // Standard input has no path, so "-" is compared through its descriptor.
        if (input == "-" && ::fstat(STDIN_FILENO, &in) == 0 && in.st_dev == st.st_dev && in.st_ino == st.st_ino) {
            throw Failure(shown + ": is the same file as standard input; refusing to write over it");
        }
        if (same_id(st, input)) {
            throw Failure(shown + ": is the same file as the input " + input + "; refusing to write over it");
        }
        // The journal of a database holds part of its data.
        for (const char *suffix : {"-wal", "-shm", "-journal"}) {
            std::string journal = input + suffix;
            if (same_id(st, journal)) {
                throw Failure(shown + ": is " + journal + ", part of the input " + input +
                              "; refusing to write over it");
            }
        }
    }
}

void refuse_repeated_inputs(const std::vector<std::string> &inputs) {
    for (size_t i = 0; i < inputs.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            // Each input is compared with the earlier ones, so the later spelling of a repeat is
            // the one named.
            if (same_file(inputs[i], inputs[j])) {
                // The earlier name is added only when the spellings differ, e.g. "a.db" and
                // "./a.db".
                std::string same = inputs[i] == inputs[j] ? "" : " (the same file as " + inputs[j] + ")";
                throw UsageError(inputs[i] + ": given twice" + same, "read each database file once");
            }
        }
    }
}

}  // namespace nolva::cli
