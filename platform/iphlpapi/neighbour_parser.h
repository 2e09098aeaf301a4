// Turns one RTM_NEWNEIGH message into a neighbour-table row.
#pragma once

#include "platform/iphlpapi/iphlpapi.h"
#include "platform/iphlpapi/netlink_message.h"

#include <optional>
#include <string_view>

namespace platform::iphlpapi {

// The row type for a neighbour state bit mask (NUD_*).
[[nodiscard]] DWORD rowTypeForState(std::uint16_t state);

// One IPv4 neighbour row; nullopt for any other message. When the message is an IPv4
// neighbour but malformed, *malformed (if given) receives the reason; otherwise it is left.
// A link-layer address longer than MAXLEN_PHYSADDR is cut to its first 8 bytes and
// dwPhysAddrLen says 8: the row has room for no more.
[[nodiscard]] std::optional<MIB_IPNETROW> parseNeighbour(Bytes message,
                                                         std::string_view* malformed = nullptr);

}  // namespace platform::iphlpapi
