// The one loop of --probe and --scan: datagrams to targets, paced and at most a window of them waited
// for, the kernel's neighbour notifications read as they come (the table afresh when some were lost),
// each target waited for until it is answered or its time is up, the whole until an overall deadline
// or a stop signal. What a target is, how its datagram goes and what answers it is the caller's.
#pragma once

#include "platform/rtnl/ip_address.h"
#include "platform/rtnl/netlink_error.h"
#include "platform/rtnl/records.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <tuple>

namespace quistral {

using SweepClock = std::chrono::steady_clock;

// A target: an address, and the link it is asked on (0: whichever the route takes).
struct TargetKey {
    platform::rtnl::IpAddress address;
    std::uint32_t ifindex = 0;

    friend bool operator<(const TargetKey& a, const TargetKey& b)
    {
        return std::tie(a.address.family, a.address.bytes, a.ifindex)
               < std::tie(b.address.family, b.address.bytes, b.ifindex);
    }
    friend bool operator==(const TargetKey&, const TargetKey&) = default;
};

struct SweepPace {
    std::chrono::microseconds interval{0};  // between two datagrams; 0: back to back
    std::size_t window = std::numeric_limits<std::size_t>::max();  // most targets waited for at once
    std::chrono::milliseconds wait{3000};   // how long a target is waited for after its datagram
    SweepClock::time_point end = SweepClock::time_point::max();  // the overall deadline
};

// What the loop has done so far, for a progress line.
struct SweepCounts {
    std::uint64_t sent = 0;     // targets whose datagram went out
    std::uint64_t settled = 0;  // of those, answered before their time was up
    std::size_t waiting = 0;    // waited for now
};

class TargetSweep;

enum class SendOutcome {
    Sent,   // the datagram is out: the target is waited for
    Later,  // a full queue: the same target again at the next turn
    Done,   // it needs no wait (the failure to send is its answer)
};

// The caller's side of a sweep.
class SweepTargets {
public:
    virtual ~SweepTargets() = default;
    // The next target that needs a datagram (the same until it is sent or done), nullopt when none is left.
    [[nodiscard]] virtual std::optional<TargetKey> next() = 0;
    [[nodiscard]] virtual SendOutcome send(const TargetKey& target) = 0;
    // A new or changed entry; settles through sweep.settle each target it answers.
    virtual void take(const platform::rtnl::Neighbour& neighbour, TargetSweep& sweep) = 0;
    // Reads afresh what notifications may not have said: once they are subscribed, before the first
    // datagram, and whenever some were lost.
    [[nodiscard]] virtual std::optional<platform::rtnl::NetlinkError> resync(TargetSweep& sweep) = 0;
    // A target's time is up without an answer.
    virtual void expired(const TargetKey& target) = 0;
    // nullopt when one more datagram may go now, with waiting targets waited for; else when to ask
    // again (the kernel's table is full).
    [[nodiscard]] virtual std::optional<SweepClock::time_point> full(SweepClock::time_point /*now*/,
                                                                     std::size_t /*waiting*/)
    {
        return std::nullopt;
    }
    // Another socket polled beside the notifications until listenEnd (-1: none), and what it brings.
    [[nodiscard]] virtual int listenFd() const { return -1; }
    [[nodiscard]] virtual SweepClock::time_point listenEnd() const { return SweepClock::time_point::min(); }
    virtual void heard(TargetSweep& /*sweep*/) {}
    // Called on every turn of the loop, for a progress line.
    virtual void tick(SweepClock::time_point /*now*/, const SweepCounts& /*counts*/) {}
};

class TargetSweep {
public:
    TargetSweep(SweepTargets& targets, const SweepPace& pace) : targets_(targets), pace_(pace) {}

    // Subscribes to the notifications, then sends and waits until no target is left to send to or
    // waited for (nor the other socket listened to), the overall deadline passes or a stop signal
    // comes (stopSignal). Notifications already queued at the end are taken. A netlink failure ends
    // it and comes back; the targets still waited for are then those left without an answer.
    [[nodiscard]] std::optional<platform::rtnl::NetlinkError> run();

    // Waits for a target whose datagram the caller sent itself.
    void waitFor(const TargetKey& target);
    // The target has its answer: no more waiting.
    void settle(const TargetKey& target);
    [[nodiscard]] bool waiting(const TargetKey& target) const { return waiting_.contains(target); }
    // The targets still waited for, in key order.
    [[nodiscard]] const std::map<TargetKey, SweepClock::time_point>& waitingTargets() const { return waiting_; }
    [[nodiscard]] SweepCounts counts() const { return {sent_, settled_, waiting_.size()}; }
    // The signal that ended the sweep early, or 0.
    [[nodiscard]] int stoppedBy() const { return stoppedBy_; }

private:
    // Ends the wait of the targets whose time is up; the earliest deadline still waited for, or max().
    SweepClock::time_point expire(SweepClock::time_point now);

    SweepTargets& targets_;
    SweepPace pace_;
    std::map<TargetKey, SweepClock::time_point> waiting_;
    // Targets in the order they were waited for, which is the order of their deadlines.
    std::deque<std::pair<TargetKey, SweepClock::time_point>> order_;
    std::uint64_t sent_ = 0;
    std::uint64_t settled_ = 0;
    int stoppedBy_ = 0;
};

}  // namespace quistral
