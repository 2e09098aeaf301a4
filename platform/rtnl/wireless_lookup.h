// Whether a link is a wireless device, which the link dump itself does not always say.
#pragma once

#include "platform/rtnl/records.h"

#include <optional>

namespace platform::rtnl {

// Looks in sysfs: a wireless driver registers a phy80211 entry for its links, and every
// wireless device a phy in the ieee80211 class. One lookup serves one query: it looks once for
// whether the machine has a wireless device at all, so that on a machine without one no link
// costs a path walk.
class WirelessLookup {
public:
    // True when the record says so, or when an Ethernet link has a phy80211 entry.
    [[nodiscard]] bool isWireless(const Link& link);

private:
    std::optional<bool> anyWirelessDevice_;
};

}  // namespace platform::rtnl
