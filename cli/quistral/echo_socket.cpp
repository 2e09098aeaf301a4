// A datagram ICMPv6 socket needs no privileges where the user's group is in the kernel's ping
// range; the kernel fills in the identifier and the checksum, and hands back only our replies.
#include "cli/quistral/echo_socket.h"

#include <arpa/inet.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace quistral {

std::optional<std::string> EchoSocket::echoAllNodes(std::uint32_t ifindex)
{
    // SOCK_NONBLOCK lets takeReplies drain the queue without waiting, and SOCK_CLOEXEC keeps the
    // socket out of programs this process executes.
    fd_.reset(socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_ICMPV6));
    if (!fd_) {
        if (errno == EACCES || errno == EPERM)
            return std::string("this system does not allow unprivileged ICMPv6 echo to this user's group "
                               "(sysctl net.ipv4.ping_group_range)");
        return std::string("cannot open an ICMPv6 echo socket: ") + std::strerror(errno);
    }
    // Our own answer to the all-nodes address is not a neighbour's.
    int off = 0;
    setsockopt(fd_.get(), IPPROTO_IPV6, IPV6_MULTICAST_LOOP, &off, sizeof off);
    int index = static_cast<int>(ifindex);
    setsockopt(fd_.get(), IPPROTO_IPV6, IPV6_MULTICAST_IF, &index, sizeof index);
    sockaddr_in6 to{};
    to.sin6_family = AF_INET6;
    // ff02::1 exists on every link, so the address alone does not say which one is meant; the
    // scope id names the interface.
    to.sin6_scope_id = ifindex;
    inet_pton(AF_INET6, "ff02::1", &to.sin6_addr);
    icmp6_hdr request{};
    request.icmp6_type = ICMP6_ECHO_REQUEST;
    request.icmp6_seq = htons(1);
    for (;;) {
        // A signal that interrupts the send gives EINTR, and the same request is tried again;
        // another error ends the call with its text.
        if (sendto(fd_.get(), &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) >= 0)
            return std::nullopt;
        if (errno != EINTR)
            return std::string("cannot send the ICMPv6 echo: ") + std::strerror(errno);
    }
}

// Appends to sources without clearing it or removing duplicates, and stops at the first error but
// EINTR, which is EAGAIN once the queue is empty. Without an open socket it adds nothing.
void EchoSocket::takeReplies(std::vector<cli::HostAddress>& sources)
{
    if (!fd_)
        return;
    for (;;) {
        icmp6_hdr reply{};
        sockaddr_in6 from{};
        socklen_t length = sizeof from;
        const ssize_t got = recvfrom(fd_.get(), &reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The buffer takes just the 8-byte ICMPv6 header: a longer reply is cut to it and still
        // counts, while a shorter datagram or one of another type is skipped and the loop goes on.
        if (got < static_cast<ssize_t>(sizeof reply) || reply.icmp6_type != ICMP6_ECHO_REPLY
            || from.sin6_family != AF_INET6)
            continue;
        std::optional<platform::rtnl::IpAddress> address = platform::rtnl::IpAddress::fromBytes(
            AF_INET6, std::span<const std::uint8_t>(from.sin6_addr.s6_addr, sizeof from.sin6_addr.s6_addr));
        if (address)
            sources.push_back({*address, from.sin6_scope_id});
    }
}

}  // namespace quistral
