// What each observation of a station means, from what this run saw and what the store remembers:
// the one place where events are decided, whichever source saw the station.
//
// When an address is seen at a MAC other than the one it had, one event is told, the first that fits:
//   conflict   both MACs were seen on the wire within the conflict window: two devices answer at once;
//   flip-flop  the MAC is the one the address had before the last, seen there within the flip-flop window;
//   changed    otherwise.
// A bogon (an address outside the interface's subnets) is told as that alone and kept as no station.
// While a conflict goes on (both MACs still answering) it is told once.
#pragma once

#include "cli/stations/link_subnets.h"
#include "cli/stations/station_store.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace stations {

enum class RandomizedMacs : std::uint8_t {
    Mark,   // events of locally administered MACs say so
    Group,  // and one locally administered MAC after another at an (interface, address) is one station
    Mute,   // and such MACs' events are printed nowhere (the filter's part)
};

struct ClassifierSettings {
    std::chrono::milliseconds conflictWindow{std::chrono::seconds(5)};
    std::chrono::milliseconds flipFlopWindow{std::chrono::hours(1)};
    std::chrono::milliseconds returnedAfter{std::chrono::hours(24 * 30)};
    // nullopt: no gone; 0: when the kernel removes the entry; otherwise after that long unseen.
    std::optional<std::chrono::milliseconds> goneAfter;
    RandomizedMacs randomized = RandomizedMacs::Mark;
};

class Classifier {
public:
    Classifier(const ClassifierSettings& settings, StationStore& store) : settings_(settings), store_(&store) {}

    // The store to ask and keep in from now on (the database failed: the run's memory instead).
    void setStore(StationStore& store) { store_ = &store; }
    void setSubnets(LinkSubnets subnets) { subnets_ = std::move(subnets); }
    // The vendor of a MAC, for the events and the stations kept.
    void setVendors(std::function<std::optional<std::string>(const platform::rtnl::MacAddress&)> vendorOf)
    {
        vendorOf_ = std::move(vendorOf);
    }
    [[nodiscard]] const LinkSubnets& subnets() const { return subnets_; }

    // Appends the events the observation makes (none for what is no station: an unspecified
    // address, as ARP and duplicate-address probes carry; a MAC that is empty, zero, multicast or
    // this machine's own).
    void observe(const Observation& observation, std::vector<StationEvent>& events);

    // Appends gone for each station unseen for goneAfter by now. A station told gone and seen
    // again is returned, whatever the absence.
    void expire(Time now, std::vector<StationEvent>& events);

private:
    struct Current {
        platform::rtnl::MacAddress mac;
        Time lastSeen;
        Time keptAt;
        std::optional<Time> wireSeen;  // the MAC seen on the wire at the address
        std::optional<platform::rtnl::MacAddress> previous;
        std::optional<Time> previousSeen;
        std::optional<Time> previousWireSeen;
        bool conflict = false;  // told, between mac and previous
        bool bogon = false;
        bool gone = false;
        std::uint32_t ifindex = 0;
        std::string interface;
        platform::rtnl::IpAddress address;
    };

    [[nodiscard]] StationEvent eventOf(EventKind kind, const Observation& observation) const;
    void keep(const Observation& observation, Current& current, bool now);
    void change(const Observation& observation, Current& current, std::vector<StationEvent>& events);
    void first(const Observation& observation, const std::string& key, std::vector<StationEvent>& events);

    ClassifierSettings settings_;
    StationStore* store_;
    LinkSubnets subnets_;
    std::function<std::optional<std::string>(const platform::rtnl::MacAddress&)> vendorOf_;
    std::unordered_map<std::string, Current> current_;  // by interface and address
};

}  // namespace stations
