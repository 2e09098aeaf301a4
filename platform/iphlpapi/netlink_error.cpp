// Translation of netlink failures into statuses and texts.
#include "platform/iphlpapi/netlink_error.h"

#include <cstring>

namespace platform::iphlpapi {

DWORD toStatus(const NetlinkError& error)
{
    switch (error.failure) {
    case NetlinkFailure::Socket:
        return ERROR_NETLINK_SOCKET;
    case NetlinkFailure::Io:
        return ERROR_NETLINK_IO;
    case NetlinkFailure::Reply:
        return ERROR_NETLINK_REPLY;
    case NetlinkFailure::Busy:
        return ERROR_NETLINK_BUSY;
    }
    return ERROR_NETLINK_REPLY;
}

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

}  // namespace platform::iphlpapi
