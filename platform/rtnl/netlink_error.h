// Failures of the netlink layer: what was being done and the errno.
#pragma once

#include <string>
#include <string_view>

namespace platform::rtnl {

enum class NetlinkFailure {
    Socket,  // the socket cannot be opened or bound
    Io,      // the request cannot be sent or the reply read
    Reply,   // the kernel refused the request or sent a malformed reply
    Busy,    // every attempt at the dump was interrupted by table changes
};

struct NetlinkError {
    NetlinkFailure failure;
    int err;                // errno, 0 when there is none
    std::string_view what;  // a literal: what was being done or what was wrong
};

// "cannot open netlink socket: Permission denied"
[[nodiscard]] std::string describe(const NetlinkError& error);

}  // namespace platform::rtnl
