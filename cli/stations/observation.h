// What a source of the watch saw of one station: a MAC answering for an address on an interface,
// or (the kernel's table) an entry removed. Each source tags its own, so that the classifier can
// tell what only frames on the wire can show (two MACs answering at once) from what the kernel's
// one entry per address shows.
#pragma once

#include "platform/rtnl/ip_address.h"
#include "platform/rtnl/mac_address.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace stations {

using Clock = std::chrono::system_clock;
using Time = Clock::time_point;

enum class Source : std::uint8_t {
    Kernel,  // the neighbour table's notifications
    Wire,    // ARP and neighbour discovery frames seen on an interface
};

[[nodiscard]] const char* sourceName(Source source);

struct Observation {
    Source source = Source::Kernel;
    Time time;  // when it was seen; the caller's clock, so that tests give the time
    std::uint32_t ifindex = 0;
    std::string interface;
    platform::rtnl::IpAddress address;
    platform::rtnl::MacAddress mac;
    bool removed = false;  // the kernel dropped its entry for address (mac: the one it held)
    // Kernel only: the entry's NUD state and its router flag, shown beside the event.
    std::optional<std::uint16_t> state;
    bool router = false;
};

}  // namespace stations
