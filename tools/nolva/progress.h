// The progress line on standard error: one line, rewritten in place while a
// long step runs, shown only when standard error is a terminal and the user
// did not ask for quiet. Also keeps per-step timings for --verbose.
#ifndef NOLVA_TOOLS_PROGRESS_H
#define NOLVA_TOOLS_PROGRESS_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nolva::cli {

class Progress {
public:
    // `live` shows the line; `verbose` prints the step timings when done.
    Progress(bool live, bool verbose);
    ~Progress();
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    // Starts a new step ("reading catalog"), ending the previous one.
    void step(std::string_view name);
    // Reports how far the current step got ("1200 relations"); rate-limited.
    void detail(std::string_view text);
    // Prints "nolva: warning: TEXT" on its own line, above the progress line.
    void warn(std::string_view text);
    // Ends the last step and clears the line; prints timings when verbose.
    void finish(std::string_view summary = {});

    // Prints `text` as a line of its own ("nolva: " first) above the
    // progress line; nothing unless the line is shown.
    void say(std::string_view text);
    // Whether the progress line is shown.
    bool live() const { return live_; }

    // Whether standard error is a terminal.
    static bool stderr_is_terminal();

private:
    void end_step();
    void draw(std::string_view text);

    bool live_;
    bool verbose_;
    bool drawn_ = false;
    std::string current_;
    std::chrono::steady_clock::time_point started_;
    double started_cpu_ = 0;  // process CPU seconds at the start of the step
    std::chrono::steady_clock::time_point last_draw_;
    struct Timing {
        std::string step;
        double seconds;      // wall clock
        double cpu_seconds;  // processor time of the whole process
    };
    std::vector<Timing> timings_;
};

// A step and a count ("1200 foreign keys") on a progress line that may be
// absent, as the catalog readers report them: each query a step of its own,
// so that --verbose shows where the time of a big catalog goes.
inline void progress_step(Progress *progress, std::string_view name) {
    if (progress) progress->step(name);
}
inline void progress_count(Progress *progress, std::size_t count, std::string_view what) {
    if (progress) progress->detail(std::to_string(count) + " " + std::string(what));
}

}  // namespace nolva::cli

#endif
