// The neighbour notifications, read through the same receive and the same walker as a dump.
#include "platform/rtnl/neighbour_monitor.h"

#include "platform/rtnl/parsers.h"
#include "platform/rtnl/reply_walker.h"

#include <linux/rtnetlink.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace platform::rtnl {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kInitialBuffer = 8192;

// Notifications carry no sequence of ours and never end: any sequence and port, both types.
constexpr ReplyExpectation kNotifications{0, 0, RTM_NEWNEIGH, true, RTM_DELNEIGH};

// Each change the kernel announces; a message the parser cannot read is passed over, since one
// unreadable entry says nothing about the others.
class ChangeSink final : public MessageSink {
public:
    explicit ChangeSink(std::vector<NeighbourChange>& changes) : changes_(changes) {}
    void restart() override {}
    std::optional<NetlinkError> take(Bytes message) override
    {
        const bool removed = readMessageHeader(message)->nlmsg_type == RTM_DELNEIGH;
        if (std::optional<Neighbour> neighbour = removed ? parseNeighbourRemoval(message) : parseNeighbour(message))
            changes_.push_back({removed, std::move(*neighbour)});
        return std::nullopt;
    }

private:
    std::vector<NeighbourChange>& changes_;
};

}  // namespace

std::optional<NetlinkError> NeighbourMonitor::open()
{
    if (std::optional<NetlinkError> error = socket_.open())
        return error;
    if (std::optional<NetlinkError> error = socket_.subscribe(RTNLGRP_NEIGH))
        return error;
    buffer_.resize(kInitialBuffer);
    return std::nullopt;
}

std::optional<NetlinkError> NeighbourMonitor::drain(std::vector<NeighbourChange>& changes, bool& overrun)
{
    ChangeSink sink(changes);
    for (;;) {
        const Datagram datagram = receiveFromKernel(socket_, buffer_);
        if (datagram.size < 0) {
            if (datagram.err == EAGAIN)
                return std::nullopt;
            // The error is reported once; the queue goes on from here.
            if (datagram.err == ENOBUFS) {
                overrun = true;
                continue;
            }
            return NetlinkError{NetlinkFailure::Io, datagram.err, "cannot read neighbour notifications"};
        }
        const auto received = std::min(static_cast<std::size_t>(datagram.size), buffer_.size());
        const BufferOutcome outcome = processReplyBuffer(Bytes(buffer_.data(), received), kNotifications, sink);
        // Any other failure is a datagram the kernel did not write whole; the next one stands alone.
        if (outcome.step == ReplyStep::Failed && outcome.error && outcome.error->err == ENOBUFS)
            overrun = true;
    }
}

std::optional<NetlinkError> NeighbourMonitor::receive(Clock::time_point deadline, std::vector<NeighbourChange>& changes,
                                                      bool& overrun)
{
    overrun = false;
    if (socket_.fd() < 0)
        return NetlinkError{NetlinkFailure::Socket, EBADF, "netlink socket not open"};
    const std::size_t before = changes.size();
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd watched{socket_.fd(), POLLIN, 0};
        const int ready = poll(&watched, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return NetlinkError{NetlinkFailure::Io, errno, "cannot wait for neighbour notifications"};
        }
        if (ready == 0)
            return std::nullopt;
        if (std::optional<NetlinkError> error = drain(changes, overrun))
            return error;
        if (overrun || changes.size() > before || Clock::now() >= deadline)
            return std::nullopt;
    }
}

}  // namespace platform::rtnl
