// HOSTs' addresses through one route get and one neighbour get each, then one probe for all that
// need one and one round of reverse names.
#pragma once

#include "cli/common/host_resolver.h"
#include "cli/quistral/host_answer.h"
#include "platform/rtnl/netlink_error.h"
#include "platform/rtnl/records.h"
#include "platform/rtnl/route_socket.h"

#include <chrono>
#include <optional>
#include <vector>

namespace quistral {

struct LookupSettings {
    int family = 0;
    bool probe = false;
    bool names = true;  // reverse names of the addresses (-n turns them off)
    std::chrono::milliseconds timeout{3000};
};

class HostLookup {
public:
    HostLookup(platform::rtnl::RouteSocket& socket, const LookupSettings& settings)
        : socket_(socket), settings_(settings) {}

    // The answers for every HOST in order: one per address, or one that says why there is none.
    // A failure of the system for one HOST (netlink refused) is that HOST's answer (SystemFailure);
    // the others are answered all the same.
    [[nodiscard]] std::vector<HostAnswer> lookUpAll(const std::vector<std::string>& hosts);

private:
    [[nodiscard]] std::optional<platform::rtnl::NetlinkError> lookUp(const std::string& host,
                                                                     std::vector<HostAnswer>& answers);
    [[nodiscard]] std::optional<platform::rtnl::NetlinkError> lookUpAddress(const cli::HostAddress& address,
                                                                            HostAnswer& answer);
    [[nodiscard]] std::optional<platform::rtnl::NetlinkError> answerLocal(const cli::HostAddress& address,
                                                                          std::uint32_t routeIfindex,
                                                                          HostAnswer& answer);
    [[nodiscard]] std::optional<platform::rtnl::NetlinkError> loadLocalTables();
    [[nodiscard]] std::optional<platform::rtnl::NetlinkError> loadNeighbours();
    // The one interface that holds a link-local address given without a zone (as its own address or
    // in its neighbour table); 0, with answer saying why, when none or several do.
    [[nodiscard]] std::optional<platform::rtnl::NetlinkError> zoneOf(const cli::HostAddress& address,
                                                                     HostAnswer& answer, std::uint32_t& ifindex);
    [[nodiscard]] std::optional<platform::rtnl::NetlinkError> lookUpMac(const std::string& host,
                                                                        const platform::rtnl::MacAddress& mac,
                                                                        std::vector<HostAnswer>& answers);

    platform::rtnl::RouteSocket& socket_;
    LookupSettings settings_;
    bool localTablesLoaded_ = false;
    std::vector<platform::rtnl::InterfaceAddress> addresses_;
    std::vector<platform::rtnl::Link> links_;
    bool neighboursLoaded_ = false;
    std::vector<platform::rtnl::Neighbour> neighbours_;  // the table, for MACs given as HOST
    // Per answer, the address it was asked for (with its zone), for the probe and the name.
    std::vector<std::optional<cli::HostAddress>> asked_;
};

// Records a neighbour entry in answer: Found when it holds a usable link-layer address.
void takeNeighbour(const platform::rtnl::Neighbour& neighbour, HostAnswer& answer);

// The entry's state names joined by spaces ("FAILED"), "NONE" without any.
[[nodiscard]] std::string stateWords(std::uint16_t state);

// The name of an interface, or its number in brackets when it has gone.
[[nodiscard]] std::string interfaceName(std::uint32_t ifindex);

}  // namespace quistral
