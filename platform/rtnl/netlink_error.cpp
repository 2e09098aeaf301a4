// Netlink failures in words.
#include "platform/rtnl/netlink_error.h"

#include <cstring>

namespace platform::rtnl {

std::string describe(const NetlinkError& error)
{
    std::string text(error.what);
    if (error.err != 0) {
        char buffer[128];
        // The GNU strerror_r returns the text, which need not be in buffer.
        const char* reason = strerror_r(error.err, buffer, sizeof buffer);
        text += ": ";
        text += reason;
    }
    return text;
}

}  // namespace platform::rtnl
