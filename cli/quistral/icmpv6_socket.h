// The ICMPv6 sockets of a scan: a raw one where this process may open it (CAP_NET_RAW), which
// sends any message and sees echo replies and neighbour advertisements alike, else unprivileged
// echo sockets ("ping sockets"), which see only the replies to their own echoes.
#pragma once

#include "platform/fd/unique_fd.h"
#include "platform/rtnl/ip_address.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quistral {

class Icmpv6Socket {
public:
    // Takes rawSocket, a raw ICMPv6 socket, when it is valid; otherwise tries the echo socket.
    // nullopt on success, else why not, in words (the system may not allow echo sockets to this
    // user's group: net.ipv4.ping_group_range; capable: whether CAP_NET_RAW was held all the same).
    [[nodiscard]] std::optional<std::string> open(platform::UniqueFd rawSocket, bool capable, std::uint32_t ifindex);

    [[nodiscard]] bool raw() const { return raw_; }
    // Readable when any of the sockets has a message queued.
    [[nodiscard]] int fd() const { return ready_.get(); }

    // Sends message to a group or address of the link, from source (one of the link's own
    // addresses). nullopt when the kernel took it; else why not.
    [[nodiscard]] std::optional<std::string> send(std::span<const std::uint8_t> message,
                                                  const platform::rtnl::IpAddress& to,
                                                  const platform::rtnl::IpAddress& source);

    struct Received {
        std::span<const std::uint8_t> message;  // in the buffer given
        platform::rtnl::IpAddress source;
        int hopLimit = -1;
    };
    // The next message queued for the link, without blocking; nullopt when none is left. Messages
    // that came in on another link are passed over.
    [[nodiscard]] std::optional<Received> receive(std::span<std::uint8_t> buffer);

private:
    [[nodiscard]] std::optional<std::string> setUp(int fd);
    [[nodiscard]] std::optional<std::string> add(platform::UniqueFd socket, const platform::rtnl::IpAddress& source);

    // The raw socket alone, or an echo socket for each source: the kernel takes an echo
    // socket's source from its binding only, never from IPV6_PKTINFO.
    std::vector<platform::UniqueFd> sockets_;
    std::vector<platform::rtnl::IpAddress> sources_;  // of the echo sockets, side by side
    platform::UniqueFd spare_;  // the echo socket opened to learn whether the system allows them
    platform::UniqueFd ready_;  // epoll over sockets_
    bool raw_ = false;
    std::uint32_t ifindex_ = 0;
    std::size_t next_ = 0;  // the socket receive reads first
};

}  // namespace quistral
