// The raw socket sends from each of the link's addresses with IPV6_PKTINFO; an echo socket is
// bound to its one source. Both read the link and the hop limit of what comes in from their
// control messages.
#include "cli/quistral/icmpv6_socket.h"

#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quistral {
namespace {

using platform::rtnl::IpAddress;

sockaddr_in6 socketAddress(const IpAddress& address, std::uint32_t ifindex)
{
    sockaddr_in6 result{};
    result.sin6_family = AF_INET6;
    result.sin6_scope_id = ifindex;
    std::memcpy(result.sin6_addr.s6_addr, address.bytes.data(), 16);
    return result;
}

// One datagram's header over part, with room for control messages.
msghdr messageHeader(sockaddr_in6& peer, iovec& part, std::span<unsigned char> control)
{
    msghdr header{};
    header.msg_name = &peer;
    header.msg_namelen = sizeof peer;
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control.data();
    header.msg_controllen = control.size();
    return header;
}

platform::UniqueFd openEchoSocket()
{
    return platform::UniqueFd(socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_ICMPV6));
}

}  // namespace

std::optional<std::string> Icmpv6Socket::setUp(int fd)
{
    int on = 1;
    int off = 0;
    // Neighbour discovery goes with hop limit 255, which a receiver checks to know it came from the link.
    int hops = 255;
    int index = static_cast<int>(ifindex_);
    if (setsockopt(fd, IPPROTO_IPV6, IPV6_RECVPKTINFO, &on, sizeof on) != 0
        || setsockopt(fd, IPPROTO_IPV6, IPV6_RECVHOPLIMIT, &on, sizeof on) != 0
        // Our own echo to all nodes is not a neighbour's.
        || setsockopt(fd, IPPROTO_IPV6, IPV6_MULTICAST_LOOP, &off, sizeof off) != 0
        || setsockopt(fd, IPPROTO_IPV6, IPV6_MULTICAST_HOPS, &hops, sizeof hops) != 0
        || setsockopt(fd, IPPROTO_IPV6, IPV6_MULTICAST_IF, &index, sizeof index) != 0)
        return std::string("cannot set up the ICMPv6 socket: ") + std::strerror(errno);
    return std::nullopt;
}

std::optional<std::string> Icmpv6Socket::add(platform::UniqueFd socket, const IpAddress& source)
{
    epoll_event event{};
    event.events = EPOLLIN;
    if (epoll_ctl(ready_.get(), EPOLL_CTL_ADD, socket.get(), &event) != 0)
        return std::string("cannot watch the ICMPv6 socket: ") + std::strerror(errno);
    sockets_.push_back(std::move(socket));
    sources_.push_back(source);
    return std::nullopt;
}

std::optional<std::string> Icmpv6Socket::open(platform::UniqueFd rawSocket, bool capable, std::uint32_t ifindex)
{
    ifindex_ = ifindex;
    raw_ = rawSocket.valid();
    ready_.reset(epoll_create1(EPOLL_CLOEXEC));
    if (!ready_)
        return std::string("cannot create an epoll instance: ") + std::strerror(errno);
    if (!raw_) {
        spare_ = openEchoSocket();
        if (!spare_) {
            if ((errno == EACCES || errno == EPERM) && capable)
                return std::string("no raw ICMPv6 socket could be opened and this user's group may not open "
                                   "ICMPv6 echo sockets (sysctl net.ipv4.ping_group_range); widen that range, "
                                   "or scan IPv4 alone with -4");
            if (errno == EACCES || errno == EPERM)
                return std::string("this user's group may not open ICMPv6 echo sockets (sysctl "
                                   "net.ipv4.ping_group_range) and the program lacks CAP_NET_RAW; widen that "
                                   "range, give the program the capability, or scan IPv4 alone with -4");
            return std::string("cannot open an ICMPv6 echo socket: ") + std::strerror(errno);
        }
        return std::nullopt;
    }
    icmp6_filter filter{};
    ICMP6_FILTER_SETBLOCKALL(&filter);
    ICMP6_FILTER_SETPASS(ICMP6_ECHO_REPLY, &filter);
    ICMP6_FILTER_SETPASS(ND_NEIGHBOR_ADVERT, &filter);
    if (setsockopt(rawSocket.get(), IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter) != 0)
        return std::string("cannot filter the raw ICMPv6 socket: ") + std::strerror(errno);
    if (std::optional<std::string> problem = setUp(rawSocket.get()))
        return problem;
    return add(std::move(rawSocket), {});
}

std::optional<std::string> Icmpv6Socket::send(std::span<const std::uint8_t> message, const IpAddress& to,
                                              const IpAddress& source)
{
    int fd = raw_ && !sockets_.empty() ? sockets_.front().get() : -1;
    if (!raw_) {
        const auto bound = std::find(sources_.begin(), sources_.end(), source);
        if (bound != sources_.end()) {
            fd = sockets_[static_cast<std::size_t>(bound - sources_.begin())].get();
        } else {
            platform::UniqueFd echo = spare_ ? std::move(spare_) : openEchoSocket();
            if (!echo)
                return std::strerror(errno);
            const sockaddr_in6 local = socketAddress(source, ifindex_);
            if (bind(echo.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
                return std::strerror(errno);
            if (std::optional<std::string> problem = setUp(echo.get()))
                return problem;
            fd = echo.get();
            if (std::optional<std::string> problem = add(std::move(echo), source))
                return problem;
        }
    }
    sockaddr_in6 address = socketAddress(to, ifindex_);
    in6_pktinfo info{};
    std::memcpy(info.ipi6_addr.s6_addr, source.bytes.data(), 16);
    info.ipi6_ifindex = ifindex_;
    alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof info)]{};
    iovec part{const_cast<std::uint8_t*>(message.data()), message.size()};
    msghdr header = messageHeader(address, part, control);
    cmsghdr* cmsg = CMSG_FIRSTHDR(&header);
    cmsg->cmsg_level = IPPROTO_IPV6;
    cmsg->cmsg_type = IPV6_PKTINFO;
    cmsg->cmsg_len = CMSG_LEN(sizeof info);
    std::memcpy(CMSG_DATA(cmsg), &info, sizeof info);
    for (;;) {
        if (sendmsg(fd, &header, 0) >= 0)
            return std::nullopt;
        if (errno != EINTR)
            return std::strerror(errno);
    }
}

std::optional<Icmpv6Socket::Received> Icmpv6Socket::receive(std::span<std::uint8_t> buffer)
{
    while (next_ < sockets_.size()) {
        sockaddr_in6 from{};
        alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(in6_pktinfo)) + CMSG_SPACE(sizeof(int))]{};
        iovec part{buffer.data(), buffer.size()};
        msghdr header = messageHeader(from, part, control);
        const ssize_t got = recvmsg(sockets_[next_].get(), &header, MSG_DONTWAIT);
        if (got < 0) {
            if (errno != EINTR)
                ++next_;
            continue;
        }
        if (header.msg_flags & MSG_TRUNC || header.msg_namelen < sizeof from || from.sin6_family != AF_INET6)
            continue;
        std::uint32_t ifindex = 0;
        int hopLimit = -1;
        for (cmsghdr* cmsg = CMSG_FIRSTHDR(&header); cmsg; cmsg = CMSG_NXTHDR(&header, cmsg)) {
            if (cmsg->cmsg_level != IPPROTO_IPV6)
                continue;
            if (cmsg->cmsg_type == IPV6_PKTINFO && cmsg->cmsg_len >= CMSG_LEN(sizeof(in6_pktinfo))) {
                in6_pktinfo info;
                std::memcpy(&info, CMSG_DATA(cmsg), sizeof info);
                ifindex = info.ipi6_ifindex;
            } else if (cmsg->cmsg_type == IPV6_HOPLIMIT && cmsg->cmsg_len >= CMSG_LEN(sizeof(int))) {
                std::memcpy(&hopLimit, CMSG_DATA(cmsg), sizeof hopLimit);
            }
        }
        if (ifindex != ifindex_)
            continue;
        Received received;
        received.message = buffer.first(static_cast<std::size_t>(got));
        received.source.family = AF_INET6;
        std::memcpy(received.source.bytes.data(), from.sin6_addr.s6_addr, 16);
        received.hopLimit = hopLimit;
        return received;
    }
    // Every socket is drained; the next call starts over.
    next_ = 0;
    return std::nullopt;
}

}  // namespace quistral
