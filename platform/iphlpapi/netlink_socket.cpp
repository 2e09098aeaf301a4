// Owner of the rtnetlink socket and of the dump receive loop.
#include "platform/iphlpapi/netlink_socket.h"

#include <libmnl/libmnl.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace platform::iphlpapi {

// Opens and binds a routing netlink socket, builds the dump requests and receives replies one
// datagram at a time. open() has to succeed first, since it sets the socket, the port id and the
// buffer that the other steps use. dump() then hands this object to runDump as its transport,
// along with the buffer and the sequence number. A failed receive is reported as an errno inside
// the Datagram, the other failures as a NetlinkError.
void NetlinkSocket::Closer::operator()(mnl_socket* socket) const
{
    mnl_socket_close(socket);
}

// Seeding from the clock gives sockets created in different seconds different starting numbers.
NetlinkSocket::NetlinkSocket()
    : sequence_(static_cast<std::uint32_t>(std::time(nullptr)))
{
}

NetlinkSocket::~NetlinkSocket() = default;

std::optional<NetlinkError> NetlinkSocket::open()
{
    socket_.reset(mnl_socket_open(NETLINK_ROUTE));
    if (!socket_)
        return NetlinkError{NetlinkFailure::Socket, errno, "cannot open netlink socket"};
    // The kernel picks the port id here, so it can be read only after the bind; group mask 0
    // subscribes to no multicast notifications.
    if (mnl_socket_bind(socket_.get(), 0, MNL_SOCKET_AUTOPID) < 0) {
        // Saved before reset(), because closing the socket may change errno.
        const int err = errno;
        socket_.reset();
        return NetlinkError{NetlinkFailure::Socket, err, "cannot bind netlink socket"};
    }
    // Strict checking makes the kernel refuse a request it would otherwise half-understand;
    // kernels before 4.20 lack it and check less, which is no reason to fail.
    int on = 1;
    (void)mnl_socket_setsockopt(socket_.get(), NETLINK_GET_STRICT_CHK, &on, sizeof on);
    portId_ = mnl_socket_get_portid(socket_.get());
    buffer_.resize(kReceiveBufferSize);
    return std::nullopt;
}

std::optional<NetlinkError> NetlinkSocket::sendRequest(DumpKind kind, std::uint32_t sequence)
{
    if (!socket_)
        return NetlinkError{NetlinkFailure::Socket, EBADF, "netlink socket not open"};
    // Sized for the header and the larger body: 16 + 16 = 32 bytes with ifinfomsg, of which a
    // neighbour request fills 16 + 12 = 28. The libmnl put calls keep nlmsg_len in step, so it is
    // the length to send.
    alignas(nlmsghdr) std::uint8_t request[NLMSG_SPACE(sizeof(ifinfomsg) > sizeof(ndmsg) ? sizeof(ifinfomsg)
                                                                                              : sizeof(ndmsg))] = {};
    nlmsghdr* header = mnl_nlmsg_put_header(request);
    header->nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    header->nlmsg_seq = sequence;
    if (kind == DumpKind::Neighbours) {
        header->nlmsg_type = RTM_GETNEIGH;
        auto* neighbour = static_cast<ndmsg*>(mnl_nlmsg_put_extra_header(header, sizeof(ndmsg)));
        neighbour->ndm_family = AF_INET;
    } else {
        header->nlmsg_type = RTM_GETLINK;
        auto* link = static_cast<ifinfomsg*>(mnl_nlmsg_put_extra_header(header, sizeof(ifinfomsg)));
        link->ifi_family = AF_UNSPEC;
    }
    for (;;) {
        const ssize_t sent = mnl_socket_sendto(socket_.get(), header, header->nlmsg_len);
        if (sent == static_cast<ssize_t>(header->nlmsg_len))
            return std::nullopt;
        // Only an interrupted send is repeated; a short count has no errno of its own and is
        // reported as EIO.
        if (sent < 0 && errno == EINTR)
            continue;
        return NetlinkError{NetlinkFailure::Io, sent < 0 ? errno : EIO, "cannot send netlink dump request"};
    }
}

Datagram NetlinkSocket::receive(std::span<std::uint8_t> buffer)
{
    sockaddr_nl sender{};
    iovec vector{buffer.data(), buffer.size()};
    msghdr message{};
    message.msg_name = &sender;
    // recvmsg overwrites this with the length of the address it stored, which the sender check
    // below relies on.
    message.msg_namelen = sizeof sender;
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    Datagram datagram;
    datagram.size = recvmsg(mnl_socket_get_fd(socket_.get()), &message, 0);
    if (datagram.size < 0) {
        datagram.err = errno;
        return datagram;
    }
    datagram.truncated = (message.msg_flags & MSG_TRUNC) != 0;
    // A sender address of another size cannot be the kernel's.
    datagram.senderPort = message.msg_namelen == sizeof sender ? sender.nl_pid : ~0u;
    return datagram;
}

std::optional<NetlinkError> NetlinkSocket::dump(DumpKind kind, MessageSink& sink)
{
    if (!socket_)
        return NetlinkError{NetlinkFailure::Socket, EBADF, "netlink socket not open"};
    return runDump(*this, kind, sink, buffer_, sequence_);
}

}  // namespace platform::iphlpapi
