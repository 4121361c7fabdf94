/*
 * Draws a single progress line on standard error, redrawn in place with a carriage return and
 * erase-line escape, and records each step's wall-clock and processor time. step closes the
 * previous step's timing and starts the next; detail, say and warn draw around that line. finish
 * closes the last step, clears the line and, when verbose, prints all timings on one line. drawn_
 * records whether the terminal currently holds an unfinished line, so each writer knows to erase
 * it first.
 */
#include "progress.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "terminal_text.h"

namespace nolva::cli {

using steady = std::chrono::steady_clock;

namespace {

// Processor time used by the process so far, all threads together; on a
// busy machine it tells the work apart from the waiting.
double cpu_seconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace

Progress::Progress(bool live, bool verbose) : live_(live), verbose_(verbose) {}

Progress::~Progress() {
    // Erases a line still on screen if finish was never called, so no half-line is left before the
    // shell prompt.
    if (drawn_) std::fputs("\r\033[K", stderr);
}

bool Progress::stderr_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

void Progress::step(std::string_view name) {
    end_step();
    current_ = name;
    started_ = steady::now();
    started_cpu_ = cpu_seconds();
    last_draw_ = {};
    draw("");
}

void Progress::detail(std::string_view text) {
    if (!live_) return;
    auto now = steady::now();
    // A detail 40 ms after the last draw is dropped; the next one after 100 ms shows the newest
    // count.
    if (now - last_draw_ < std::chrono::milliseconds(100)) return;
    draw(text);
}

void Progress::say(std::string_view text) {
    if (!live_) return;
    std::string line = drawn_ ? "\r\033[Knolva: " : "nolva: ";
    line += text;
    line += '\n';
    std::fputs(line.c_str(), stderr);
    drawn_ = false;
    // Redraws the current step below the printed line, without its last detail.
    draw("");
}

void Progress::draw(std::string_view text) {
    if (!live_ || current_.empty()) return;
    last_draw_ = steady::now();
    // The detail may name a table: its control characters are shown, not sent.
    std::string line = "\r\033[Knolva: " + visible(current_);
    if (!text.empty()) {
        line += ": ";
        line += visible(text);
    }
    line += "...";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    drawn_ = true;
}

void Progress::warn(std::string_view text) {
    if (drawn_) std::fputs("\r\033[K", stderr);
    std::fprintf(stderr, "nolva: warning: %.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
    drawn_ = false;
    // The warning erased the line, so the next detail redraws at once; warnings print even when
    // the line is not live.
    last_draw_ = {};
}

void Progress::end_step() {
    if (current_.empty()) return;
    std::chrono::duration<double> took = steady::now() - started_;
    // Processor time counts all threads, so it can exceed the wall-clock time.
    timings_.push_back({current_, took.count(), cpu_seconds() - started_cpu_});
    current_.clear();
}

void Progress::finish(std::string_view summary) {
    end_step();
    if (drawn_) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        drawn_ = false;
    }
    if (!verbose_) return;
    double total = 0, total_cpu = 0;
    std::string line = "nolva:";
    for (const auto &t : timings_) {
        char buf[64];
        // E.g. " reading catalog 1.234 s (cpu 0.456 s);".
        std::snprintf(buf, sizeof buf, " %.3f s (cpu %.3f s)", t.seconds, t.cpu_seconds);
        line += " " + t.step + buf + ";";
        total += t.seconds;
        total_cpu += t.cpu_seconds;
    }
    char buf[80];
    std::snprintf(buf, sizeof buf, " total %.3f s (cpu %.3f s)", total, total_cpu);
    line += buf;
    if (!summary.empty()) {
        line += " (";
        line += visible(summary);
        line += ")";
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    timings_.clear();
}

}  // namespace nolva::cli
