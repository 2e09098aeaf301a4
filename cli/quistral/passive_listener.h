// Passive listening: the ARP and neighbour discovery frames on every interface, read from the
// packet socket opened while CAP_NET_RAW was held, as sightings of their senders. It sees what the
// kernel's table never shows: gratuitous ARP, and hosts that never talk to this machine.
#pragma once

#include "cli/quistral/wire_sighting.h"
#include "platform/packet/packet_error.h"
#include "platform/packet/packet_socket.h"
#include "platform/rtnl/records.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace quistral {

struct WireObservation {
    std::uint32_t ifindex = 0;
    WireSighting sighting;
};

class PassiveListener {
public:
    explicit PassiveListener(platform::packet::PacketSocket socket) : socket_(std::move(socket)) {}

    // Filters for what family asks (AF_UNSPEC: ARP and neighbour discovery), puts the ring behind
    // the socket and binds it to every interface, so that one that comes later is listened on too.
    [[nodiscard]] std::optional<platform::packet::PacketError> start(int family);

    [[nodiscard]] int fd() const { return socket_.fd(); }

    // Takes the frames queued now and appends the sightings of those that came in on an Ethernet
    // link of links that is no port of a bridge or bond (whose master shows the same frames), and
    // whose sender is none of this machine's links.
    [[nodiscard]] std::optional<platform::packet::PacketError> take(
        const std::map<std::uint32_t, platform::rtnl::Link>& links, std::vector<WireObservation>& seen);

private:
    platform::packet::PacketSocket socket_;
};

}  // namespace quistral
