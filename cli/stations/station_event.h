// The watch's events: what a station's observation means against everything seen before. Every
// sink (the printer, the database, hooks, the journal) takes this one type.
#pragma once

#include "cli/stations/observation.h"

#include <optional>
#include <string>
#include <string_view>

namespace stations {

enum class EventKind : std::uint8_t {
    New,         // a MAC never seen
    NewAddress,  // a known MAC at an address (on an interface) it was not seen at
    Changed,     // an address now at another MAC: another device, or ARP spoofing
    FlipFlop,    // an address back at the MAC it had before the last one, within the flip-flop window
    Conflict,    // two MACs answering for one address within the conflict window (frames on the wire)
    Returned,    // a known station seen again after the returned-after absence
    Gone,        // a station not seen for the gone-after absence (0: its entry was removed)
    Bogon,       // an address outside every subnet of the interface it was seen on
    Resync,      // notifications were lost; the kernel's table was read again
};

inline constexpr std::size_t kEventKinds = 9;

// "new", "new-address", "changed", "flip-flop", "conflict", "returned", "gone", "bogon", "resync".
[[nodiscard]] const char* eventName(EventKind kind);
[[nodiscard]] std::optional<EventKind> parseEventName(std::string_view name);

// A locally administered unicast MAC: one a device made up (a phone's private address per network).
[[nodiscard]] bool randomizedMac(const platform::rtnl::MacAddress& mac);

struct StationEvent {
    EventKind kind = EventKind::New;
    Time time;
    Source source = Source::Kernel;
    std::uint32_t ifindex = 0;
    std::string interface;
    platform::rtnl::IpAddress address;
    platform::rtnl::MacAddress mac;
    std::optional<platform::rtnl::MacAddress> oldMac;  // changed, flip-flop, conflict: the MAC the address had
    std::optional<Time> lastSeen;  // returned, gone: when the station was seen before
    bool randomized = false;
    std::optional<std::string> vendor;
    std::optional<std::string> name;  // the address's reverse name
    std::optional<std::uint16_t> state;  // kernel: the entry's NUD state
    bool router = false;
};

}  // namespace stations
