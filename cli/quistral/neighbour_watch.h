// --watch: the neighbour table's changes as events, from the kernel's notifications, with the table
// read again whenever notifications were lost; and the links, followed the same way, for their
// names and for whoever listens on them.
#pragma once

#include "platform/rtnl/neighbour_monitor.h"
#include "platform/rtnl/netlink_error.h"
#include "platform/rtnl/records.h"
#include "platform/rtnl/route_socket.h"

#include <array>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace quistral {

// What happens to the hosts of the table (entries that hold a MAC, Neighbour::isHost), as the
// table tells it; what it means for the station is the classifier's to say.
enum class WatchEventKind {
    New,      // an entry is a host that was none: a new device
    Changed,  // a host's entry holds another MAC than it held: a different device, or ARP spoofing
    Gone,     // a host's entry was removed
    Seen,     // a host's entry notified again with the same MAC: the host is still there
    Resync,   // notifications were lost; the table was read again and the events after it come from that
};

struct WatchEvent {
    WatchEventKind kind = WatchEventKind::New;
    platform::rtnl::Neighbour entry;     // as it is now (Gone: as it was last known)
    platform::rtnl::MacAddress previous;  // Changed: the MAC it held before
};

class NeighbourWatch {
public:
    // family: AF_UNSPEC (both), AF_INET or AF_INET6.
    NeighbourWatch(platform::rtnl::RouteSocket& socket, int family) : socket_(socket), family_(family) {}

    // Subscribes, then reads the links and the table: what it holds is known, not new.
    [[nodiscard]] std::optional<platform::rtnl::NetlinkError> start();

    // Waits until deadline for notifications and appends the events they make (none on timeout).
    [[nodiscard]] std::optional<platform::rtnl::NetlinkError> next(std::chrono::steady_clock::time_point deadline,
                                                                   std::vector<WatchEvent>& events);

    // The hosts the table holds as far as the notifications tell, for a caller that remembers
    // more than the table: those present at start are known to the watch, maybe not to it.
    [[nodiscard]] std::vector<platform::rtnl::Neighbour> hosts() const;

    // The notifications' socket, for a caller that waits on it beside others before next().
    [[nodiscard]] int fd() const { return monitor_.fd(); }

    // One notification's events; public for the tests of what each change means.
    void take(const platform::rtnl::NeighbourChange& change, std::vector<WatchEvent>& events);

    // The link's name as last announced, without asking the kernel; "[N]" for one never seen.
    [[nodiscard]] std::string interfaceName(std::uint32_t ifindex) const;
    // The links there are now, by index.
    [[nodiscard]] const std::map<std::uint32_t, platform::rtnl::Link>& links() const { return links_; }
    // The room of the notification socket, in bytes.
    [[nodiscard]] int receiveRoom() const { return monitor_.receiveRoom(); }

private:
    using Key = std::tuple<std::uint8_t, std::array<std::uint8_t, 16>, std::uint32_t>;
    struct Known {
        platform::rtnl::Neighbour entry;
        bool host = false;  // told as a host (New or Changed) and not gone since
    };
    [[nodiscard]] std::optional<platform::rtnl::NetlinkError> readTable(std::vector<WatchEvent>* events);
    [[nodiscard]] std::optional<platform::rtnl::NetlinkError> readLinks();
    [[nodiscard]] bool wanted(const platform::rtnl::Neighbour& neighbour) const;

    platform::rtnl::RouteSocket& socket_;
    int family_;
    platform::rtnl::NeighbourMonitor monitor_;
    std::map<Key, Known> known_;
    std::vector<platform::rtnl::NeighbourChange> changes_;
    std::map<std::uint32_t, platform::rtnl::Link> links_;
    std::vector<platform::rtnl::LinkChange> linkChanges_;
};

}  // namespace quistral
