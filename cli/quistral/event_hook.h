// --exec: a program run for each event the watch prints, without a shell, beside the watch and never
// in its way: a few at once, a bounded queue, a time limit, and a cool-down per MAC.
#pragma once

#include "cli/common/output_buffer.h"
#include "cli/common/renderer.h"
#include "cli/common/row.h"
#include "platform/fd/unique_fd.h"

#include <poll.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quistral {

struct HookSettings {
    std::string program;  // a path, run as it is (no search of PATH)
    std::chrono::milliseconds limit{10000};    // killed, with its process group, after this
    std::chrono::milliseconds cooldown{30000};  // after a run for a MAC, its events run nothing for this long
    std::size_t jobs = 4;    // at most this many at once
    std::size_t queue = 64;  // events waiting for a free job; more are dropped and counted
};

class EventHooks {
public:
    using Clock = std::chrono::steady_clock;

    // schema: the rows' columns (their data keys name the variables); must outlive the runner.
    EventHooks(HookSettings settings, cli::Schema schema);
    // Lets each running program finish within its limit, then kills what is left; the queue is
    // dropped, and said.
    ~EventHooks();
    EventHooks(const EventHooks&) = delete;
    EventHooks& operator=(const EventHooks&) = delete;

    // Runs the program for the event in row (started now, queued or held back by the MAC's
    // cool-down); mac is the row's MAC text, or empty.
    void run(cli::Row row, std::string_view mac);

    // Waits until deadline, or until one of the caller's descriptors is ready (their revents are
    // set), looking after the programs meanwhile: their output, their ends and their limits.
    void waitBeside(std::span<pollfd> theirs, Clock::time_point deadline);

    // The programs running now and waiting, for the tests of the queue.
    [[nodiscard]] std::size_t running() const { return children_.size(); }
    [[nodiscard]] std::size_t waiting() const { return queue_.size(); }

private:
    struct Job {
        std::vector<std::string> environment;  // NAME=value
        std::string json;
    };
    struct Child {
        pid_t pid = -1;
        platform::UniqueFd pidfd;
        platform::UniqueFd output;  // its stdout and stderr, read as lines
        Clock::time_point deadline;
        bool killed = false;
        std::string partial;  // a line not ended yet
        std::size_t logged = 0;  // bytes of output told
    };
    struct Cooling {
        Clock::time_point until;
        std::uint64_t held = 0;
    };

    [[nodiscard]] Job prepare(cli::Row row);
    void start(Job job);
    void readOutput(Child& child, bool all);
    void logLine(Child& child, std::string_view line);
    void reap(Child& child);
    void tend(Clock::time_point now);

    HookSettings settings_;
    cli::Schema schema_;
    cli::OutputBuffer json_;
    std::unique_ptr<cli::RowRenderer> renderer_;
    std::vector<std::unique_ptr<Child>> children_;
    std::deque<Job> queue_;
    std::map<std::string, Cooling, std::less<>> cooling_;
    std::uint64_t dropped_ = 0;
    std::optional<int> spawnError_;  // the last failure to start the program, told once
    std::vector<pollfd> waits_;
};

}  // namespace quistral
