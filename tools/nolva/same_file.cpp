#include "same_file.h"

#include <sys/stat.h>

#include "errors.h"

namespace nolva::cli {

bool same_file(const std::string &a, const std::string &b) {
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void refuse_output_over_inputs(const std::string &output, const std::vector<std::string> &inputs) {
    if (output.empty() || output == "-") return;
    for (const auto &input : inputs) {
        if (same_file(output, input)) {
            throw Failure(output + ": is the same file as the input " + input + "; refusing to write over it");
        }
        // The journal of a database holds part of its data.
        for (const char *suffix : {"-wal", "-shm", "-journal"}) {
            std::string journal = input + suffix;
            if (same_file(output, journal)) {
                throw Failure(output + ": is " + journal + ", part of the input " + input +
                              "; refusing to write over it");
            }
        }
    }
}

void refuse_repeated_inputs(const std::vector<std::string> &inputs) {
    for (size_t i = 0; i < inputs.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (same_file(inputs[i], inputs[j])) {
                std::string same = inputs[i] == inputs[j] ? "" : " (the same file as " + inputs[j] + ")";
                throw UsageError(inputs[i] + ": given twice" + same, "read each database file once");
            }
        }
    }
}

}  // namespace nolva::cli
