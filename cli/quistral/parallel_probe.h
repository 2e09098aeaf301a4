// --probe for many addresses at once: every datagram first, then one wait for all the answers.
#pragma once

#include "cli/common/host_resolver.h"
#include "cli/quistral/host_answer.h"
#include "platform/rtnl/route_socket.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace quistral {

struct ProbeTarget {
    cli::HostAddress address;
    std::uint32_t ifindex = 0;     // the interface the entry lives on
    HostAnswer* answer = nullptr;  // filled with the entry, or why there is none
};

// Subscribes to neighbour notifications, sends one discard datagram to each target and waits until
// each entry holds an address or has failed, or until timeout. A lost notification (the socket
// overflowed) reads the entries still waited for afresh and goes on waiting; a target whose
// datagram cannot be sent is answered at once and the others still wait.
void probeAll(platform::rtnl::RouteSocket& socket, std::vector<ProbeTarget>& targets,
              std::chrono::milliseconds timeout);

}  // namespace quistral
