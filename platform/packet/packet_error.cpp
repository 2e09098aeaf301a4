// The one text of a packet layer failure.
#include "platform/packet/packet_error.h"

#include <cstring>

namespace platform::packet {

std::string describe(const PacketError& error)
{
    return std::string(error.doing) + ": " + std::strerror(error.error);
}

}  // namespace platform::packet
