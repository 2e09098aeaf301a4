// One HOST's addresses through one route get and one neighbour get each, with an optional probe.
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
    std::chrono::milliseconds timeout{3000};
};

class HostLookup {
public:
    HostLookup(platform::rtnl::RouteSocket& socket, const LookupSettings& settings)
        : socket_(socket), settings_(settings) {}

    // The answers for one HOST: one per address, or one that says why there is none. A failure
    // of the system itself (netlink refused) is returned as an error instead.
    [[nodiscard]] std::optional<platform::rtnl::NetlinkError> lookUp(const std::string& host,
                                                                     std::vector<HostAnswer>& answers);

private:
    [[nodiscard]] std::optional<platform::rtnl::NetlinkError> lookUpAddress(const cli::HostAddress& address,
                                                                            HostAnswer& answer);
    [[nodiscard]] std::optional<platform::rtnl::NetlinkError> answerLocal(const cli::HostAddress& address,
                                                                          std::uint32_t routeIfindex,
                                                                          HostAnswer& answer);
    [[nodiscard]] std::optional<platform::rtnl::NetlinkError> probe(const cli::HostAddress& address,
                                                                    HostAnswer& answer);
    [[nodiscard]] std::optional<platform::rtnl::NetlinkError> loadLocalTables();

    platform::rtnl::RouteSocket& socket_;
    LookupSettings settings_;
    bool localTablesLoaded_ = false;
    std::vector<platform::rtnl::InterfaceAddress> addresses_;
    std::vector<platform::rtnl::Link> links_;
};

// Records a neighbour entry in answer: Found when it holds a usable link-layer address.
void takeNeighbour(const platform::rtnl::Neighbour& neighbour, HostAnswer& answer);

// The name of an interface, or its number in brackets when it has gone.
[[nodiscard]] std::string interfaceName(std::uint32_t ifindex);

}  // namespace quistral
