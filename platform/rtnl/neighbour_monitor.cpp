// The notifications, taken a batch at a time and read through the walker that reads a dump.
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

// Notifications carry no sequence of ours and never end: any sequence and port, both types.
constexpr ReplyExpectation kNeighbourNotifications{0, 0, RTM_NEWNEIGH, true, RTM_DELNEIGH};
constexpr ReplyExpectation kLinkNotifications{0, 0, RTM_NEWLINK, true, RTM_DELLINK};

// Each change the kernel announces; a message the parser cannot read is passed over, since one
// unreadable entry says nothing about the others.
class ChangeSink final : public MessageSink {
public:
    ChangeSink(std::vector<NeighbourChange>& changes, std::vector<LinkChange>* links) : changes_(changes), links_(links) {}
    void restart() override {}
    std::optional<NetlinkError> take(Bytes message) override
    {
        const std::uint16_t type = readMessageHeader(message)->nlmsg_type;
        if (type == RTM_NEWLINK || type == RTM_DELLINK) {
            const bool removed = type == RTM_DELLINK;
            if (std::optional<Link> link = removed ? parseLinkRemoval(message) : parseLink(message))
                links_->push_back({removed, std::move(*link)});
            return std::nullopt;
        }
        const bool removed = type == RTM_DELNEIGH;
        if (std::optional<Neighbour> neighbour = removed ? parseNeighbourRemoval(message) : parseNeighbour(message))
            changes_.push_back({removed, std::move(*neighbour)});
        return std::nullopt;
    }

private:
    std::vector<NeighbourChange>& changes_;
    std::vector<LinkChange>* links_;
};

// The kernel sends each notification as a datagram of its own, so its first message says which
// kind the datagram holds.
const ReplyExpectation& expectationOf(Bytes datagram, bool links)
{
    const std::optional<nlmsghdr> header = readMessageHeader(datagram);
    const bool link = header && (header->nlmsg_type == RTM_NEWLINK || header->nlmsg_type == RTM_DELLINK);
    return link && links ? kLinkNotifications : kNeighbourNotifications;
}

}  // namespace

std::optional<NetlinkError> NeighbourMonitor::open(Links links, RouteSocket::Room room)
{
    if (std::optional<NetlinkError> error = socket_.open())
        return error;
    if (std::optional<NetlinkError> error = socket_.subscribe(RTNLGRP_NEIGH, room))
        return error;
    if (links == Links::Followed) {
        if (std::optional<NetlinkError> error = socket_.subscribe(RTNLGRP_LINK, room))
            return error;
    }
    batch_ = std::make_unique<DatagramBatch>();
    return std::nullopt;
}

std::optional<NetlinkError> NeighbourMonitor::drain(std::vector<NeighbourChange>& changes,
                                                    std::vector<LinkChange>* links, bool& overrun)
{
    ChangeSink sink(changes, links);
    for (;;) {
        const int received = batch_->receive(socket_.fd());
        if (received < 0) {
            if (errno == EAGAIN)
                return std::nullopt;
            if (errno == EINTR)
                continue;
            // The error is reported once; the queue goes on from here.
            if (errno == ENOBUFS) {
                overrun = true;
                continue;
            }
            return NetlinkError{NetlinkFailure::Io, errno, "cannot read neighbour notifications"};
        }
        for (int i = 0; i < received; ++i) {
            if (batch_->sender(i) != 0)
                continue;  // not from the kernel
            // What was cut off is lost as surely as a dropped notification.
            if (batch_->truncated(i)) {
                overrun = true;
                continue;
            }
            const Bytes datagram = batch_->datagram(i);
            const BufferOutcome outcome = processReplyBuffer(datagram, expectationOf(datagram, links != nullptr), sink);
            // Any other failure is a datagram the kernel did not write whole; the next one stands alone.
            if (outcome.step == ReplyStep::Failed && outcome.error && outcome.error->err == ENOBUFS)
                overrun = true;
        }
        if (received < static_cast<int>(DatagramBatch::kSlots))
            return std::nullopt;
    }
}

std::optional<NetlinkError> NeighbourMonitor::wait(Clock::time_point deadline, std::vector<NeighbourChange>& changes,
                                                   std::vector<LinkChange>* links, bool& overrun)
{
    overrun = false;
    if (socket_.fd() < 0)
        return NetlinkError{NetlinkFailure::Socket, EBADF, "netlink socket not open"};
    const std::size_t before = changes.size();
    const std::size_t linksBefore = links != nullptr ? links->size() : 0;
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
        if (std::optional<NetlinkError> error = drain(changes, links, overrun))
            return error;
        if (overrun || changes.size() > before || (links != nullptr && links->size() > linksBefore)
            || Clock::now() >= deadline)
            return std::nullopt;
    }
}

std::optional<NetlinkError> NeighbourMonitor::receive(Clock::time_point deadline, std::vector<NeighbourChange>& changes,
                                                      bool& overrun)
{
    return wait(deadline, changes, nullptr, overrun);
}

std::optional<NetlinkError> NeighbourMonitor::receive(Clock::time_point deadline, std::vector<NeighbourChange>& changes,
                                                      std::vector<LinkChange>& links, bool& overrun)
{
    return wait(deadline, changes, &links, overrun);
}

}  // namespace platform::rtnl
