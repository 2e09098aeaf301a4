// Waiting on the kernel's neighbour notifications for one entry.
#include "platform/rtnl/neighbour_monitor.h"

#include "platform/rtnl/netlink_message.h"
#include "platform/rtnl/parsers.h"

#include <libmnl/libmnl.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

namespace platform::rtnl {
namespace {

using Clock = std::chrono::steady_clock;

// Subscribes a non-blocking netlink socket to neighbour changes and turns its datagrams into a
// list of NeighbourChange records. Control runs from waitResolved, which filters for one entry, to
// receive, which polls and drains the socket, to takeDatagram, which splits a datagram into
// messages and parses them. open must succeed first, and before the request whose effect is
// awaited, or the notification may come before the subscription. Lost notifications travel upwards
// as an overrun flag, which waitResolved turns into an error. The receive buffer starts at this
// size and grows when a larger datagram is queued.
constexpr std::size_t kInitialBuffer = 8192;

// The changes in one datagram of notifications; false when the kernel reports an overrun.
bool takeDatagram(Bytes datagram, std::vector<NeighbourChange>& changes)
{
    while (!datagram.empty()) {
        const std::optional<nlmsghdr> header = readMessageHeader(datagram);
        if (!header)
            return true;
        const Bytes message = messageBytes(datagram, *header);
        const std::size_t step = NLMSG_ALIGN(header->nlmsg_len);
        // Messages start on 4-byte boundaries, but the last one may lack its padding: a length of
        // 30 gives a step of 32, which is cut to the 30 bytes left because subspan must not start
        // past the end.
        datagram = datagram.subspan(step < datagram.size() ? step : datagram.size());
        if (header->nlmsg_type == NLMSG_OVERRUN)
            return false;
        if (header->nlmsg_type != RTM_NEWNEIGH && header->nlmsg_type != RTM_DELNEIGH)
            continue;
        const bool removed = header->nlmsg_type == RTM_DELNEIGH;
        // A message the parser rejects, such as one of another address family, is passed over
        // without ending the walk.
        if (std::optional<Neighbour> neighbour = removed ? parseNeighbourRemoval(message) : parseNeighbour(message))
            changes.push_back({removed, std::move(*neighbour)});
    }
    return true;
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
    // Non-blocking mode is what ends the drain loop in receive: an empty queue answers EAGAIN
    // instead of waiting beyond the deadline.
    socket_.reset(mnl_socket_open2(NETLINK_ROUTE, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!socket_)
        return NetlinkError{NetlinkFailure::Socket, errno, "cannot open netlink socket"};
    if (mnl_socket_bind(socket_.get(), 0, MNL_SOCKET_AUTOPID) < 0) {
        // Saved first, since closing the socket in reset may overwrite errno.
        const int err = errno;
        socket_.reset();
        return NetlinkError{NetlinkFailure::Socket, err, "cannot bind netlink socket"};
    }
    // Room for a burst of changes; the kernel caps it at what an unprivileged socket may have.
    int room = 1 << 20;
    // The result is ignored on purpose: with a smaller buffer the monitor still works, only an
    // overrun becomes likelier.
    setsockopt(mnl_socket_get_fd(socket_.get()), SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
    // NETLINK_ADD_MEMBERSHIP takes the group's number, not a bit mask.
    int group = RTNLGRP_NEIGH;
    if (mnl_socket_setsockopt(socket_.get(), NETLINK_ADD_MEMBERSHIP, &group, sizeof group) < 0) {
        const int err = errno;
        socket_.reset();
        return NetlinkError{NetlinkFailure::Socket, err, "cannot subscribe to neighbour notifications"};
    }
    buffer_.resize(kInitialBuffer);
    return std::nullopt;
}

int NeighbourMonitor::fd() const
{
    return socket_ ? mnl_socket_get_fd(socket_.get()) : -1;
}

std::optional<NetlinkError> NeighbourMonitor::receive(Clock::time_point deadline, std::vector<NeighbourChange>& changes,
                                                      bool& overrun)
{
    overrun = false;
    if (!socket_)
        return NetlinkError{NetlinkFailure::Socket, EBADF, "netlink socket not open"};
    const int fd = mnl_socket_get_fd(socket_.get());
    // The caller's vector may already hold entries, so new ones are recognised by growth and not
    // by the vector being non-empty.
    const std::size_t before = changes.size();
    for (;;) {
        // Rounded up so that 0.4 ms left waits 1 ms instead of spinning on a timeout of 0. A
        // deadline already past is raised to 0 below, because poll takes a negative timeout as no
        // limit.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd watched{fd, POLLIN, 0};
        const int ready = poll(&watched, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return NetlinkError{NetlinkFailure::Io, errno, "cannot wait for neighbour notifications"};
        }
        if (ready == 0)
            return std::nullopt;
        // Drain what is queued; the socket does not block.
        for (;;) {
            // With MSG_TRUNC the result is the datagram's full length even when the buffer is
            // smaller, and MSG_PEEK leaves it queued, so the buffer can grow before the real read.
            const ssize_t pending = recv(fd, buffer_.data(), buffer_.size(), MSG_PEEK | MSG_TRUNC);
            if (pending < 0) {
                if (errno == EINTR)
                    continue;
                if (errno == ENOBUFS) {
                    // The error is reported once; the queue goes on from here.
                    overrun = true;
                    continue;
                }
                if (errno == EAGAIN)
                    break;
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
                if (errno == ENOBUFS) {
                    overrun = true;
                    continue;
                }
                if (errno == EAGAIN)
                    break;
                return NetlinkError{NetlinkFailure::Io, errno, "cannot read neighbour notifications"};
            }
            // Only the kernel speaks for the table; anyone may send to a bound netlink port.
            if (sender.nl_pid != 0)
                continue;
            // An overrun message inside the data counts like ENOBUFS; draining goes on, so the
            // changes still queued reach the caller too.
            if (!takeDatagram(Bytes(buffer_.data(), static_cast<std::size_t>(got)), changes))
                overrun = true;
        }
        // Datagrams from other senders or without a usable change do not end the wait; poll then
        // resumes with the time that is left.
        if (overrun || changes.size() > before || Clock::now() >= deadline)
            return std::nullopt;
    }
}

std::optional<NetlinkError> NeighbourMonitor::waitResolved(const IpAddress& address, std::uint32_t ifindex,
                                                           std::chrono::milliseconds timeout,
                                                           std::optional<Neighbour>& neighbour)
{
    neighbour.reset();
    // One deadline for all rounds, so unrelated notifications cannot restart the timeout.
    const Clock::time_point deadline = Clock::now() + timeout;
    std::vector<NeighbourChange> changes;
    for (;;) {
        changes.clear();
        bool overrun = false;
        if (std::optional<NetlinkError> error = receive(deadline, changes, overrun))
            return error;
        // The lost notification may have been the awaited one, so waiting on could run to the
        // timeout for an entry already resolved.
        if (overrun)
            return NetlinkError{NetlinkFailure::Io, ENOBUFS, "neighbour notifications were lost"};
        for (NeighbourChange& change : changes) {
            if (change.removed || change.neighbour.address != address)
                continue;
            if (ifindex != 0 && change.neighbour.ifindex != ifindex)
                continue;
            // An entry still being resolved is skipped, and a later notification for it is
            // awaited.
            if (change.neighbour.settled()) {
                neighbour = std::move(change.neighbour);
                return std::nullopt;
            }
        }
        // If unrelated changes arrive just at the deadline, one more round takes what is queued
        // without waiting; an empty round then ends the wait with neighbour unset.
        if (changes.empty() && Clock::now() >= deadline)
            return std::nullopt;
    }
}

}  // namespace platform::rtnl
