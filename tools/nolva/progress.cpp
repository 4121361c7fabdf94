#include "progress.h"

#include <unistd.h>

#include <cstdio>

namespace nolva::cli {

using steady = std::chrono::steady_clock;

Progress::Progress(bool live, bool verbose) : live_(live), verbose_(verbose) {}

Progress::~Progress() {
    if (drawn_) std::fputs("\r\033[K", stderr);
}

bool Progress::stderr_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

void Progress::step(std::string_view name) {
    end_step();
    current_ = name;
    started_ = steady::now();
    last_draw_ = {};
    draw("");
}

void Progress::detail(std::string_view text) {
    if (!live_) return;
    auto now = steady::now();
    if (now - last_draw_ < std::chrono::milliseconds(100)) return;
    draw(text);
}

void Progress::draw(std::string_view text) {
    if (!live_ || current_.empty()) return;
    last_draw_ = steady::now();
    std::string line = "\r\033[Knolva: " + current_;
    if (!text.empty()) {
        line += ": ";
        line += text;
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
    last_draw_ = {};
}

void Progress::end_step() {
    if (current_.empty()) return;
    std::chrono::duration<double> took = steady::now() - started_;
    timings_.emplace_back(current_, took.count());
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
    double total = 0;
    std::string line = "nolva:";
    for (const auto &[name, seconds] : timings_) {
        char buf[64];
        std::snprintf(buf, sizeof buf, " %.3f s", seconds);
        line += " " + name + buf + ";";
        total += seconds;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, " total %.3f s", total);
    line += buf;
    if (!summary.empty()) {
        line += " (";
        line += summary;
        line += ")";
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    timings_.clear();
}

}  // namespace nolva::cli
