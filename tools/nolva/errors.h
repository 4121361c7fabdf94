// The two ways a command fails: a usage error (exit status 2, with a hint)
// and a run-time failure (exit status 1). Both carry the whole one-line
// message the user sees after "nolva: ".
#ifndef NOLVA_TOOLS_ERRORS_H
#define NOLVA_TOOLS_ERRORS_H

#include <stdexcept>
#include <string>

namespace nolva::cli {

inline constexpr int exit_ok = 0;
inline constexpr int exit_failure = 1;
inline constexpr int exit_usage = 2;

// Something went wrong while doing the work: a missing file, a refused
// connection, a failed write.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The command line itself is wrong. `hint` is an optional second line such
// as "did you mean '--format'?".
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string &message, std::string hint = {})
        : std::runtime_error(message), hint_(std::move(hint)) {}
    const std::string &hint() const { return hint_; }

private:
    std::string hint_;
};

}  // namespace nolva::cli

#endif
