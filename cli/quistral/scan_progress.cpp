// The line goes through stderr's stream (unbuffered), so that it keeps its place among the messages.
#include "cli/quistral/scan_progress.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace quistral {
namespace {

constexpr std::chrono::seconds kQuietStart{1};
constexpr std::chrono::milliseconds kRedraw{250};
// Back to the start of the line and erase it: the line is rewritten in place.
constexpr std::string_view kErase = "\r\x1b[K";

}  // namespace

ScanProgress::ScanProgress() : terminal_(isatty(STDERR_FILENO) == 1), start_(Clock::now()) {}

void ScanProgress::update(Clock::time_point now, std::uint64_t sent, std::uint64_t answered, std::uint64_t left)
{
    if (!terminal_ || now - start_ < kQuietStart || (shown_ && now - drawn_ < kRedraw))
        return;
    drawn_ = now;
    shown_ = true;
    const auto tenths = std::chrono::duration_cast<std::chrono::milliseconds>(now - start_).count() / 100;
    std::string line(kErase);
    line += "quistral-cli: " + std::to_string(sent) + " sent, " + std::to_string(answered) + " answered, "
            + std::to_string(left) + " left (" + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10)
            + " s)";
    (void)std::fwrite(line.data(), 1, line.size(), stderr);
}

void ScanProgress::hide()
{
    if (!shown_)
        return;
    shown_ = false;
    (void)std::fwrite(kErase.data(), 1, kErase.size(), stderr);
}

}  // namespace quistral
