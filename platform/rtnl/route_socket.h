// One NETLINK_ROUTE socket and the questions this project asks the kernel through it.
#pragma once

#include "platform/rtnl/netlink_error.h"
#include "platform/rtnl/receive_loop.h"
#include "platform/rtnl/records.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct mnl_socket;

namespace platform::rtnl {

// Receives neighbours one by one as a dump reads them, so that a large table is never copied.
class NeighbourVisitor {
public:
    virtual ~NeighbourVisitor() = default;
    // Forgets the neighbours so far: the dump starts again.
    virtual void restart() = 0;
    virtual void take(const Neighbour& neighbour) = 0;
};

class RouteSocket final : public Transport {
public:
    RouteSocket();
    ~RouteSocket() override;
    RouteSocket(const RouteSocket&) = delete;
    RouteSocket& operator=(const RouteSocket&) = delete;

    // Opens and binds the socket in the calling thread's network namespace.
    [[nodiscard]] std::optional<NetlinkError> open();

    // Joins a multicast group (RTNLGRP_NEIGH) with room for a burst of its notifications, and
    // stops the socket's receives from blocking: a caller polls fd() and reads what is queued
    // until EAGAIN. A subscribed socket is for notifications, not requests. Room::Burst asks for
    // 1 MiB, enough for what a run makes itself; Room::Most for all the kernel's rmem_max allows
    // (32 MiB at most; CAP_NET_ADMIN is not asked for), for a watch of what others do. The kernel
    // gives at most rmem_max either way.
    enum class Room { Burst, Most };
    [[nodiscard]] std::optional<NetlinkError> subscribe(unsigned group, Room room = Room::Burst);
    // The receive room the kernel gave (SO_RCVBUF, twice what was granted), in bytes; 0 unknown.
    [[nodiscard]] int receiveRoom() const;

    // The descriptor, for a caller that polls it; -1 when not open.
    [[nodiscard]] int fd() const;

    // Dumps, in the kernel's order. family: AF_UNSPEC (both), AF_INET or AF_INET6.
    // ReadAhead::Yes receives a long dump in a thread beside the visitor (ReadAheadTransport),
    // where more than one CPU is there to run it; the visitor is still called in this thread.
    enum class ReadAhead { No, Yes };
    [[nodiscard]] std::optional<NetlinkError> dumpNeighbours(std::uint8_t family, NeighbourVisitor& visitor,
                                                             ReadAhead readAhead = ReadAhead::No);
    [[nodiscard]] std::optional<NetlinkError> dumpNeighbours(std::uint8_t family, std::vector<Neighbour>& neighbours);
    // Without statistics. LookUp fills wireless from sysfs for Ethernet links (WirelessLookup);
    // AsReported leaves it as the records say, for a caller that looks up only what it keeps.
    enum class WirelessLinks { LookUp, AsReported };
    [[nodiscard]] std::optional<NetlinkError> dumpLinks(std::vector<Link>& links,
                                                        WirelessLinks lookup = WirelessLinks::LookUp);
    [[nodiscard]] std::optional<NetlinkError> dumpAddresses(std::uint8_t family, std::vector<InterfaceAddress>& addresses);

    // The neighbour tables' thresholds and entry counts (shared by every namespace).
    [[nodiscard]] std::optional<NetlinkError> dumpNeighbourTables(std::uint8_t family, std::vector<NeighbourTable>& tables);
    // The policy rules, which choose the table each packet's route is looked up in.
    [[nodiscard]] std::optional<NetlinkError> dumpRules(std::uint8_t family, std::vector<Rule>& rules);
    // Every route of every table (main, local, and those of policy rules).
    [[nodiscard]] std::optional<NetlinkError> dumpRoutes(std::uint8_t family, std::vector<Route>& routes);

    // Single gets. A kernel that has no such entry (ENOENT) leaves the optional empty and
    // returns no error; an unreachable destination is an error (ENETUNREACH, EHOSTUNREACH).
    [[nodiscard]] std::optional<NetlinkError> getRoute(const IpAddress& address, std::optional<Route>& route);
    [[nodiscard]] std::optional<NetlinkError> getNeighbour(const IpAddress& address, std::uint32_t ifindex,
                                                           std::optional<Neighbour>& neighbour);

    // Any request, its record messages to sink.
    [[nodiscard]] std::optional<NetlinkError> run(const Request& request, MessageSink& sink);

    // Transport
    [[nodiscard]] std::uint32_t portId() const override { return portId_; }
    [[nodiscard]] std::optional<NetlinkError> send(std::span<const std::uint8_t> message) override;
    [[nodiscard]] Datagram peek() override;
    [[nodiscard]] Datagram receive(std::span<std::uint8_t> buffer) override;

private:
    struct Closer {
        void operator()(mnl_socket* socket) const;
    };
    std::unique_ptr<mnl_socket, Closer> socket_;
    std::uint32_t portId_ = 0;
    std::uint32_t sequence_;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace platform::rtnl
