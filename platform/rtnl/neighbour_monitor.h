// The kernel's neighbour notifications (RTNLGRP_NEIGH): the changes to the table as they happen.
#pragma once

#include "platform/rtnl/netlink_error.h"
#include "platform/rtnl/records.h"
#include "platform/rtnl/route_socket.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform::rtnl {

// One notification: an entry added or changed (RTM_NEWNEIGH) or removed (RTM_DELNEIGH).
struct NeighbourChange {
    bool removed = false;
    Neighbour neighbour;
};

// Subscribes on open(), before anything is sent, so that no notification is missed; needs no
// privileges.
class NeighbourMonitor {
public:
    [[nodiscard]] std::optional<NetlinkError> open();

    // Waits (poll) until notifications come or deadline passes, then takes every one queued and
    // appends it to changes; a deadline already past only takes what is queued. overrun is set
    // when the kernel dropped notifications because the socket was full (ENOBUFS): whatever the
    // caller follows must then be read afresh. Only the kernel's messages are taken.
    [[nodiscard]] std::optional<NetlinkError> receive(std::chrono::steady_clock::time_point deadline,
                                                      std::vector<NeighbourChange>& changes, bool& overrun);

    // The socket, for a caller that polls it beside others; -1 when not open.
    [[nodiscard]] int fd() const { return socket_.fd(); }

private:
    // Takes what is queued, without blocking.
    [[nodiscard]] std::optional<NetlinkError> drain(std::vector<NeighbourChange>& changes, bool& overrun);

    RouteSocket socket_;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace platform::rtnl
