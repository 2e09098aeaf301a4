// The kernel's IPv4 neighbours and links, read through the rtnetlink core.
#include "platform/iphlpapi/route_source.h"

#include "platform/rtnl/parsers.h"
#include "platform/rtnl/request.h"

#include <linux/if_arp.h>
#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace platform::iphlpapi {
namespace {

// The core's links, without the look-up of every Ethernet link in sysfs that its own link
// dump makes: the adapter list looks up only the links it hands out.
class LinkSink final : public rtnl::MessageSink {
public:
    explicit LinkSink(std::vector<rtnl::Link>& links) : links_(links) {}
    void restart() override { links_.clear(); }
    std::optional<NetlinkError> take(rtnl::Bytes message) override
    {
        std::string_view malformed;
        if (auto link = rtnl::parseLink(message, &malformed))
            links_.push_back(std::move(*link));
        else if (!malformed.empty())
            return NetlinkError{NetlinkFailure::Reply, EPROTO, malformed};
        return std::nullopt;
    }

private:
    std::vector<rtnl::Link>& links_;
};

// Every wireless device registers a phy in the ieee80211 class; without one, no link needs a
// look of its own, which costs a path walk in sysfs per link.
bool hasWirelessDevice()
{
    DIR* directory = opendir("/sys/class/ieee80211");
    if (directory == nullptr)
        return false;
    bool found = false;
    while (const dirent* entry = readdir(directory)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            found = true;
            break;
        }
    }
    closedir(directory);
    return found;
}

}  // namespace

std::optional<NetlinkError> KernelRouteSource::neighbours(rtnl::NeighbourVisitor& visitor)
{
    rtnl::RouteSocket socket;
    if (auto error = socket.open())
        return error;
    return socket.dumpNeighbours(AF_INET, visitor);
}

std::optional<NetlinkError> KernelRouteSource::links(std::vector<rtnl::Link>& links)
{
    rtnl::RouteSocket socket;
    if (auto error = socket.open())
        return error;
    LinkSink sink(links);
    return socket.run(rtnl::Request::links(), sink);
}

bool KernelRouteSource::isWireless(const rtnl::Link& link)
{
    if (link.wireless)
        return true;
    if (link.type != ARPHRD_ETHER)
        return false;
    if (!anyWirelessDevice_)
        anyWirelessDevice_ = hasWirelessDevice();
    if (!*anyWirelessDevice_)
        return false;
    // Wireless drivers register a phy80211 entry in sysfs; the link dump itself does not say.
    const std::string& name = link.name;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return false;
    const std::string path = "/sys/class/net/" + name + "/phy80211";
    return access(path.c_str(), F_OK) == 0;
}

}  // namespace platform::iphlpapi
