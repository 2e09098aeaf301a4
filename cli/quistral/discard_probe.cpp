// A datagram to port 9 (discard): whatever the host does with it, the kernel must first resolve its
// link-layer address, which is all the probe wants.
#include "cli/quistral/discard_probe.h"

#include "platform/fd/unique_fd.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace quistral {
namespace {

// Builds a socket address for the host's family and sends one empty datagram to this port through
// a UDP socket that lives for the call. Success means that the kernel took the datagram; nothing
// here waits for a reply or for the neighbour entry to change, so the caller has to watch for that
// itself.
constexpr std::uint16_t kDiscardPort = 9;

}  // namespace

std::optional<std::string> sendDiscardDatagram(const cli::HostAddress& host)
{
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (host.address.family == AF_INET) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(kDiscardPort);
        v4->sin_addr.s_addr = host.address.v4NetworkOrder();
        length = sizeof *v4;
    } else if (host.address.family == AF_INET6) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(kDiscardPort);
        std::memcpy(v6->sin6_addr.s6_addr, host.address.bytes.data(), 16);
        v6->sin6_scope_id = host.scope;
        length = sizeof *v6;
    } else {
        return "not an IP address";
    }
    const platform::UniqueFd socket(::socket(host.address.family, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP));
    if (!socket)
        return std::string("cannot open a UDP socket: ") + std::strerror(errno);
    for (;;) {
        if (sendto(socket.get(), "", 0, 0, reinterpret_cast<const sockaddr*>(&storage), length) == 0)
            return std::nullopt;
        if (errno != EINTR)
            return std::string("cannot send the probe: ") + std::strerror(errno);
    }
}

}  // namespace quistral
