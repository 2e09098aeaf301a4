// An unprivileged ICMPv6 echo socket ("ping socket"), for asking a link's IPv6 neighbours to answer.
#pragma once

#include "cli/common/host_resolver.h"
#include "platform/fd/unique_fd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quistral {

class EchoSocket {
public:
    // Opens the socket and sends one echo request to the all-nodes address (ff02::1) of the link.
    // nullopt on success; otherwise why not, in words (the system may not allow such sockets to
    // this user: net.ipv4.ping_group_range).
    [[nodiscard]] std::optional<std::string> echoAllNodes(std::uint32_t ifindex);

    [[nodiscard]] int fd() const { return fd_.get(); }

    // The sources of the echo replies queued now (without blocking), with their zones.
    void takeReplies(std::vector<cli::HostAddress>& sources);

private:
    platform::UniqueFd fd_;
};

}  // namespace quistral
