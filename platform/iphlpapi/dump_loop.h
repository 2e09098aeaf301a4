// The dump request-and-receive loop over any transport that carries netlink datagrams.
#pragma once

#include "platform/iphlpapi/dump_reply.h"
#include "platform/iphlpapi/netlink_error.h"

#include <cstdint>
#include <optional>
#include <span>

namespace platform::iphlpapi {

// How often an interrupted dump is requested before giving up with NetlinkFailure::Busy.
inline constexpr int kDumpAttempts = 5;

enum class DumpKind {
    Neighbours,  // RTM_GETNEIGH, AF_INET
    Links,       // RTM_GETLINK
};

// What one receive call gave.
struct Datagram {
    long size = 0;              // bytes received, or -1 with err set
    int err = 0;                // errno of a failed receive
    bool truncated = false;     // MSG_TRUNC: the datagram did not fit
    std::uint32_t senderPort = 0;  // 0 for the kernel
};

class DumpTransport {
public:
    virtual ~DumpTransport() = default;
    [[nodiscard]] virtual std::uint32_t portId() const = 0;
    [[nodiscard]] virtual std::optional<NetlinkError> sendRequest(DumpKind kind, std::uint32_t sequence) = 0;
    [[nodiscard]] virtual Datagram receive(std::span<std::uint8_t> buffer) = 0;
};

// Requests the dump and feeds its record messages to sink. An interrupted dump is read to its
// end and requested again, at most kDumpAttempts times in all; EINTR repeats the receive;
// datagrams not from the kernel are ignored. sequence is the last one used and is advanced.
[[nodiscard]] std::optional<NetlinkError> runDump(DumpTransport& transport, DumpKind kind, MessageSink& sink,
                                                  std::span<std::uint8_t> buffer, std::uint32_t& sequence);

}  // namespace platform::iphlpapi
