// The kernel's neighbour table and links, read over rtnetlink.
#include "platform/iphlpapi/neighbour_parser.h"
#include "platform/iphlpapi/netlink_socket.h"
#include "platform/iphlpapi/route_source.h"

#include <linux/if_arp.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace platform::iphlpapi {
namespace {

class NeighbourSink final : public MessageSink {
public:
    explicit NeighbourSink(RowVisitor& visitor) : visitor_(visitor) {}
    void restart() override { visitor_.restart(); }
    std::optional<NetlinkError> take(Bytes message) override
    {
        std::string_view malformed;
        if (const auto row = parseNeighbour(message, &malformed))
            visitor_.row(*row);
        else if (!malformed.empty())
            return NetlinkError{NetlinkFailure::Reply, EPROTO, malformed};
        return std::nullopt;
    }

private:
    RowVisitor& visitor_;
};

class LinkSink final : public MessageSink {
public:
    explicit LinkSink(std::vector<LinkRecord>& links) : links_(links) {}
    void restart() override { links_.clear(); }
    std::optional<NetlinkError> take(Bytes message) override
    {
        std::string_view malformed;
        if (auto link = parseLink(message, &malformed))
            links_.push_back(std::move(*link));
        else if (!malformed.empty())
            return NetlinkError{NetlinkFailure::Reply, EPROTO, malformed};
        return std::nullopt;
    }

private:
    std::vector<LinkRecord>& links_;
};

// Wireless drivers register a phy80211 entry in sysfs; the link dump itself does not say.
bool hasWirelessPhy(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return false;
    const std::string path = "/sys/class/net/" + name + "/phy80211";
    return access(path.c_str(), F_OK) == 0;
}

}  // namespace

std::optional<NetlinkError> KernelRouteSource::neighbours(RowVisitor& visitor)
{
    NetlinkSocket socket;
    if (auto error = socket.open())
        return error;
    NeighbourSink sink(visitor);
    return socket.dump(DumpKind::Neighbours, sink);
}

std::optional<NetlinkError> KernelRouteSource::links(std::vector<LinkRecord>& links)
{
    NetlinkSocket socket;
    if (auto error = socket.open())
        return error;
    LinkSink sink(links);
    if (auto error = socket.dump(DumpKind::Links, sink))
        return error;
    for (LinkRecord& link : links) {
        if (link.hardwareType == ARPHRD_ETHER && !link.wireless)
            link.wireless = hasWirelessPhy(link.name);
    }
    return std::nullopt;
}

}  // namespace platform::iphlpapi
