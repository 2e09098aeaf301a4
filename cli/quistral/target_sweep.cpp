// One loop over three clocks (the next datagram's, the earliest deadline, the overall end) around one
// poll of the notification socket and the caller's other socket.
#include "cli/quistral/target_sweep.h"

#include "cli/quistral/stop_signals.h"
#include "platform/rtnl/neighbour_monitor.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace quistral {
namespace {

using platform::rtnl::NetlinkError;

// How often the loop looks for a stop signal while nothing else wakes it.
constexpr std::chrono::milliseconds kStopCheck{200};

// Takes what the monitor has queued; what was lost is read afresh.
std::optional<NetlinkError> drain(platform::rtnl::NeighbourMonitor& monitor, SweepTargets& targets, TargetSweep& sweep,
                                  std::vector<platform::rtnl::NeighbourChange>& changes)
{
    changes.clear();
    bool overrun = false;
    if (std::optional<NetlinkError> error = monitor.receive(SweepClock::now(), changes, overrun))
        return error;
    for (const platform::rtnl::NeighbourChange& change : changes) {
        if (!change.removed)
            targets.take(change.neighbour, sweep);
    }
    if (overrun)
        return targets.resync(sweep);
    return std::nullopt;
}

}  // namespace

void TargetSweep::waitFor(const TargetKey& target)
{
    const SweepClock::time_point deadline = SweepClock::now() + pace_.wait;
    if (!waiting_.insert_or_assign(target, deadline).second)
        return;
    order_.emplace_back(target, deadline);
    ++sent_;
}

void TargetSweep::settle(const TargetKey& target)
{
    if (waiting_.erase(target) != 0)
        ++settled_;
}

SweepClock::time_point TargetSweep::expire(SweepClock::time_point now)
{
    while (!order_.empty()) {
        const auto& [target, deadline] = order_.front();
        const auto at = waiting_.find(target);
        // Settled since, or waited for again under a later deadline: not this turn's.
        if (at != waiting_.end() && at->second == deadline) {
            if (deadline > now)
                return deadline;
            waiting_.erase(at);
            targets_.expired(target);
        }
        order_.pop_front();
    }
    return SweepClock::time_point::max();
}

std::optional<NetlinkError> TargetSweep::run()
{
    platform::rtnl::NeighbourMonitor monitor;
    // Subscribed before the datagrams leave, so that no answer can come first.
    if (std::optional<NetlinkError> error = monitor.open())
        return error;
    if (std::optional<NetlinkError> error = targets_.resync(*this))
        return error;
    std::vector<platform::rtnl::NeighbourChange> changes;
    SweepClock::time_point nextSend = SweepClock::now();
    for (;;) {
        if ((stoppedBy_ = stopSignal()) != 0)
            break;
        const SweepClock::time_point now = SweepClock::now();
        targets_.tick(now, counts());
        if (now >= pace_.end)
            break;
        const SweepClock::time_point earliest = expire(now);
        const std::optional<TargetKey> target = targets_.next();
        const bool windowOpen = target && waiting_.size() < pace_.window;
        const std::optional<SweepClock::time_point> full = windowOpen ? targets_.full(now, waiting_.size()) : std::nullopt;
        if (windowOpen && !full && nextSend <= now) {
            if (targets_.send(*target) == SendOutcome::Sent)
                waitFor(*target);
            // Late turns are not made up for in a burst.
            nextSend = std::max(nextSend + pace_.interval, now - pace_.interval);
            continue;
        }
        const bool listening = targets_.listenFd() >= 0 && now < targets_.listenEnd();
        if (!target && waiting_.empty() && !listening)
            break;
        SweepClock::time_point wake = std::min(earliest, pace_.end);
        if (windowOpen)
            wake = std::min(wake, full ? *full : nextSend);
        if (listening)
            wake = std::min(wake, targets_.listenEnd());
        pollfd watched[2] = {{monitor.fd(), POLLIN, 0}, {targets_.listenFd(), POLLIN, 0}};
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - now).count();
        const int ready = poll(watched, listening ? 2 : 1,
                               static_cast<int>(std::clamp<long long>(wait, 0, kStopCheck.count())));
        if (ready < 0 && errno != EINTR)
            return NetlinkError{platform::rtnl::NetlinkFailure::Io, errno, "cannot wait for neighbour notifications"};
        if (ready <= 0)
            continue;
        if (listening && (watched[1].revents & POLLIN))
            targets_.heard(*this);
        if (watched[0].revents & POLLIN) {
            if (std::optional<NetlinkError> error = drain(monitor, targets_, *this, changes))
                return error;
        }
    }
    // Answers that came before the end are answers all the same.
    return drain(monitor, targets_, *this, changes);
}

}  // namespace quistral
