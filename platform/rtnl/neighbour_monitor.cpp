// Waiting on the kernel's neighbour notifications for one entry.
#include "platform/rtnl/neighbour_monitor.h"

#include "platform/rtnl/netlink_message.h"
#include "platform/rtnl/parsers.h"

#include <libmnl/libmnl.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <utility>

namespace platform::rtnl {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kInitialBuffer = 8192;

// An entry that has its answer: a link-layer address in a state that holds one, or a failure.
bool settled(const Neighbour& neighbour)
{
    if (neighbour.state & NUD_FAILED)
        return true;
    if (neighbour.state & NUD_INCOMPLETE)
        return false;
    return neighbour.hasLinkAddress && !neighbour.linkAddress.empty();
}

enum class Scan { NoMatch, Match, Overrun };

// Looks through one datagram of notifications for the entry asked about.
Scan scanDatagram(Bytes datagram, const IpAddress& address, std::uint32_t ifindex, std::optional<Neighbour>& found)
{
    while (!datagram.empty()) {
        const std::optional<nlmsghdr> header = readMessageHeader(datagram);
        if (!header)
            return Scan::NoMatch;
        const Bytes message = messageBytes(datagram, *header);
        const std::size_t step = NLMSG_ALIGN(header->nlmsg_len);
        datagram = datagram.subspan(step < datagram.size() ? step : datagram.size());
        if (header->nlmsg_type == NLMSG_OVERRUN)
            return Scan::Overrun;
        if (header->nlmsg_type != RTM_NEWNEIGH)
            continue;
        std::optional<Neighbour> neighbour = parseNeighbour(message);
        if (!neighbour || neighbour->address != address)
            continue;
        if (ifindex != 0 && neighbour->ifindex != ifindex)
            continue;
        if (settled(*neighbour)) {
            found = std::move(neighbour);
            return Scan::Match;
        }
    }
    return Scan::NoMatch;
}

}  // namespace

void NeighbourMonitor::Closer::operator()(mnl_socket* socket) const
{
    mnl_socket_close(socket);
}

NeighbourMonitor::NeighbourMonitor() = default;
NeighbourMonitor::~NeighbourMonitor() = default;

std::optional<NetlinkError> NeighbourMonitor::open()
{
    socket_.reset(mnl_socket_open2(NETLINK_ROUTE, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!socket_)
        return NetlinkError{NetlinkFailure::Socket, errno, "cannot open netlink socket"};
    if (mnl_socket_bind(socket_.get(), 0, MNL_SOCKET_AUTOPID) < 0) {
        const int err = errno;
        socket_.reset();
        return NetlinkError{NetlinkFailure::Socket, err, "cannot bind netlink socket"};
    }
    int group = RTNLGRP_NEIGH;
    if (mnl_socket_setsockopt(socket_.get(), NETLINK_ADD_MEMBERSHIP, &group, sizeof group) < 0) {
        const int err = errno;
        socket_.reset();
        return NetlinkError{NetlinkFailure::Socket, err, "cannot subscribe to neighbour notifications"};
    }
    buffer_.resize(kInitialBuffer);
    return std::nullopt;
}

std::optional<NetlinkError> NeighbourMonitor::waitResolved(const IpAddress& address, std::uint32_t ifindex,
                                                           std::chrono::milliseconds timeout,
                                                           std::optional<Neighbour>& neighbour)
{
    neighbour.reset();
    if (!socket_)
        return NetlinkError{NetlinkFailure::Socket, EBADF, "netlink socket not open"};
    const int fd = mnl_socket_get_fd(socket_.get());
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd watched{fd, POLLIN, 0};
        const int ready = poll(&watched, 1, static_cast<int>(left.count()));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return NetlinkError{NetlinkFailure::Io, errno, "cannot wait for neighbour notifications"};
        }
        if (ready == 0)
            return std::nullopt;
        // Drain what is queued; the socket does not block.
        for (;;) {
            const ssize_t pending = recv(fd, buffer_.data(), buffer_.size(), MSG_PEEK | MSG_TRUNC);
            if (pending < 0) {
                if (errno == EINTR)
                    continue;
                if (errno == EAGAIN)
                    break;
                if (errno == ENOBUFS)
                    return NetlinkError{NetlinkFailure::Io, ENOBUFS, "neighbour notifications were lost"};
                return NetlinkError{NetlinkFailure::Io, errno, "cannot read neighbour notifications"};
            }
            if (static_cast<std::size_t>(pending) > buffer_.size())
                buffer_.resize(static_cast<std::size_t>(pending));
            sockaddr_nl sender{};
            socklen_t senderLength = sizeof sender;
            const ssize_t got = recvfrom(fd, buffer_.data(), buffer_.size(), 0,
                                         reinterpret_cast<sockaddr*>(&sender), &senderLength);
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                if (errno == EAGAIN)
                    break;
                if (errno == ENOBUFS)
                    return NetlinkError{NetlinkFailure::Io, ENOBUFS, "neighbour notifications were lost"};
                return NetlinkError{NetlinkFailure::Io, errno, "cannot read neighbour notifications"};
            }
            // Only the kernel speaks for the table; anyone may send to a bound netlink port.
            if (sender.nl_pid != 0)
                continue;
            const Bytes datagram(buffer_.data(), static_cast<std::size_t>(got));
            switch (scanDatagram(datagram, address, ifindex, neighbour)) {
            case Scan::Match:
                return std::nullopt;
            case Scan::Overrun:
                return NetlinkError{NetlinkFailure::Io, ENOBUFS, "neighbour notifications were lost"};
            case Scan::NoMatch:
                break;
            }
        }
    }
}

}  // namespace platform::rtnl
