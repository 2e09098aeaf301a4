// Translation of the core's netlink failures into the module's statuses.
#include "platform/iphlpapi/netlink_status.h"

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

}  // namespace platform::iphlpapi
