// Turns one RTM_NEWLINK message into a link record.
#pragma once

#include "platform/iphlpapi/iphlpapi.h"
#include "platform/iphlpapi/netlink_message.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::iphlpapi {

struct LinkRecord {
    std::uint32_t index = 0;
    std::uint16_t hardwareType = 0;  // ARPHRD_*
    std::uint32_t flags = 0;         // IFF_*
    std::string name;
    std::string kind;           // IFLA_INFO_KIND, empty when the link has none
    bool hasAddress = false;    // IFLA_ADDRESS present
    std::uint32_t addressLength = 0;  // real length capped at MAX_ADAPTER_ADDRESS_LENGTH
    BYTE address[MAX_ADAPTER_ADDRESS_LENGTH] = {};
    bool wireless = false;
};

// One link; nullopt for any other message. When the message is a link but malformed,
// *malformed (if given) receives the reason.
[[nodiscard]] std::optional<LinkRecord> parseLink(Bytes message, std::string_view* malformed = nullptr);

}  // namespace platform::iphlpapi
