// The kernel's neighbour notifications (RTNLGRP_NEIGH), for waiting on one entry to resolve.
#pragma once

#include "platform/rtnl/neighbour_state.h"
#include "platform/rtnl/netlink_error.h"
#include "platform/rtnl/records.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct mnl_socket;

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
    NeighbourMonitor();
    ~NeighbourMonitor();
    NeighbourMonitor(const NeighbourMonitor&) = delete;
    NeighbourMonitor& operator=(const NeighbourMonitor&) = delete;

    [[nodiscard]] std::optional<NetlinkError> open();

    // Blocks (poll, never a busy loop) until a notification for address on ifindex (0: any
    // interface) says the entry holds a link-layer address or has failed, or until the timeout.
    // Empty result and no error on timeout. Overrun notifications (ENOBUFS) are an error.
    [[nodiscard]] std::optional<NetlinkError> waitResolved(const IpAddress& address, std::uint32_t ifindex,
                                                           std::chrono::milliseconds timeout,
                                                           std::optional<Neighbour>& neighbour);

    // Waits (poll) until notifications come or deadline passes, then takes every one queued and
    // appends it to changes; a deadline already past only takes what is queued. overrun is set
    // when the kernel dropped notifications because the socket was full (ENOBUFS): whatever the
    // caller follows must then be read afresh. Only the kernel's messages are taken.
    [[nodiscard]] std::optional<NetlinkError> receive(std::chrono::steady_clock::time_point deadline,
                                                      std::vector<NeighbourChange>& changes, bool& overrun);

    // The socket, for a caller that polls it beside others; -1 when not open.
    [[nodiscard]] int fd() const;

private:
    struct Closer {
        void operator()(mnl_socket* socket) const;
    };
    std::unique_ptr<mnl_socket, Closer> socket_;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace platform::rtnl
