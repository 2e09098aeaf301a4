// Wireless links found in sysfs.
#include "platform/rtnl/wireless_lookup.h"

#include <dirent.h>
#include <linux/if_arp.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace platform::rtnl {
namespace {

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

bool hasWirelessPhy(const std::string& name)
{
    // A kernel link name is never a path, but the record came from outside this process.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return false;
    const std::string path = "/sys/class/net/" + name + "/phy80211";
    return access(path.c_str(), F_OK) == 0;
}

}  // namespace

bool WirelessLookup::isWireless(const Link& link)
{
    if (link.wireless)
        return true;
    if (link.type != ARPHRD_ETHER)
        return false;
    if (!anyWirelessDevice_)
        anyWirelessDevice_ = hasWirelessDevice();
    return *anyWirelessDevice_ && hasWirelessPhy(link.name);
}

}  // namespace platform::rtnl
