// The cause of the calling thread's last failed table or adapter query, kept in words.
#pragma once

#include "platform/iphlpapi/netlink_status.h"

#include <string_view>

namespace platform::iphlpapi {

// Empty when the last query that reached its source did not fail.
[[nodiscard]] std::string_view lastFailure();
void noteFailure(const NetlinkError& error);
void clearFailure();

}  // namespace platform::iphlpapi
