// The process's own capabilities as the kernel holds them (capget): a file capability or a user
// namespace gives them without root, and a root process can lack them, so the user id says nothing.
#pragma once

#include "platform/packet/packet_error.h"

#include <optional>

namespace platform::packet {

// Whether capability (CAP_NET_RAW ...) is in the effective set.
[[nodiscard]] bool hasEffectiveCapability(int capability);

// Drops every capability from the ambient, inheritable, permitted and effective sets and sets
// no_new_privs, so that no program this process runs afterwards gains any back: neither through a
// file capability nor, as an exec by root otherwise would, all of them.
[[nodiscard]] std::optional<PacketError> dropCapabilities();

}  // namespace platform::packet
