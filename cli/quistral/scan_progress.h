// The progress line of a scan on standard error, as nmap's stats line: addresses sent, answered and
// left. Drawn only where standard error is a terminal and once the scan has run for a second, kept
// on one line (carriage return, erase to its end), and erased before anything else is written.
#pragma once

#include <chrono>
#include <cstdint>

namespace quistral {

class ScanProgress {
public:
    using Clock = std::chrono::steady_clock;

    // Decides from standard error whether any line is drawn; the scan starts now.
    ScanProgress();
    ~ScanProgress() { hide(); }
    ScanProgress(const ScanProgress&) = delete;
    ScanProgress& operator=(const ScanProgress&) = delete;

    // Redraws the line with these counts, at most a few times a second.
    void update(Clock::time_point now, std::uint64_t sent, std::uint64_t answered, std::uint64_t left);
    // Erases the line, if one is drawn, before other output; the next update draws it again.
    void hide();

private:
    bool terminal_;
    bool shown_ = false;
    Clock::time_point start_;
    Clock::time_point drawn_{};
};

}  // namespace quistral
