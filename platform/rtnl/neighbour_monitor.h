// The kernel's neighbour notifications (RTNLGRP_NEIGH): the changes to the table as they happen;
// and, for a reader that follows the links too, theirs (RTNLGRP_LINK).
#pragma once

#include "platform/rtnl/datagram_batch.h"
#include "platform/rtnl/netlink_error.h"
#include "platform/rtnl/records.h"
#include "platform/rtnl/route_socket.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform::rtnl {

// One notification: an entry added or changed (RTM_NEWNEIGH) or removed (RTM_DELNEIGH).
struct NeighbourChange {
    bool removed = false;
    Neighbour neighbour;
};

// A link added, changed or renamed (RTM_NEWLINK), or removed (RTM_DELLINK).
struct LinkChange {
    bool removed = false;
    Link link;
};

// Subscribes on open(), before anything is sent, so that no notification is missed; needs no
// privileges.
class NeighbourMonitor {
public:
    enum class Links { Ignored, Followed };
    // room: RouteSocket::subscribe's.
    [[nodiscard]] std::optional<NetlinkError> open(Links links = Links::Ignored,
                                                   RouteSocket::Room room = RouteSocket::Room::Burst);

    // Waits (poll) until notifications come or deadline passes, then takes every one queued and
    // appends it to changes; a deadline already past only takes what is queued. overrun is set
    // when the kernel dropped notifications because the socket was full (ENOBUFS): whatever the
    // caller follows must then be read afresh; so is a notification too long to be read whole.
    // Only the kernel's messages are taken.
    [[nodiscard]] std::optional<NetlinkError> receive(std::chrono::steady_clock::time_point deadline,
                                                      std::vector<NeighbourChange>& changes, bool& overrun);
    // The same, with the links' changes, when they are followed, in links.
    [[nodiscard]] std::optional<NetlinkError> receive(std::chrono::steady_clock::time_point deadline,
                                                      std::vector<NeighbourChange>& changes,
                                                      std::vector<LinkChange>& links, bool& overrun);

    // The socket, for a caller that polls it beside others; -1 when not open.
    [[nodiscard]] int fd() const { return socket_.fd(); }
    // The room the kernel gave the socket for notifications not yet read, in bytes.
    [[nodiscard]] int receiveRoom() const { return socket_.receiveRoom(); }

private:
    [[nodiscard]] std::optional<NetlinkError> wait(std::chrono::steady_clock::time_point deadline,
                                                   std::vector<NeighbourChange>& changes,
                                                   std::vector<LinkChange>* links, bool& overrun);
    // Takes what is queued, without blocking.
    [[nodiscard]] std::optional<NetlinkError> drain(std::vector<NeighbourChange>& changes,
                                                    std::vector<LinkChange>* links, bool& overrun);

    RouteSocket socket_;
    std::unique_ptr<DatagramBatch> batch_;
};

}  // namespace platform::rtnl
