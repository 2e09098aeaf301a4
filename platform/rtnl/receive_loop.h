// The request-and-receive loop over any transport that carries netlink datagrams.
#pragma once

#include "platform/rtnl/reply_walker.h"
#include "platform/rtnl/request.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform::rtnl {

// How often an interrupted dump is requested before giving up with NetlinkFailure::Busy.
inline constexpr int kDumpAttempts = 5;

// What one receive call gave.
struct Datagram {
    long size = 0;                 // bytes received, or -1 with err set
    int err = 0;                   // errno of a failed receive
    bool truncated = false;        // MSG_TRUNC: the datagram did not fit
    std::uint32_t senderPort = 0;  // 0 for the kernel
};

class Transport {
public:
    virtual ~Transport() = default;
    [[nodiscard]] virtual std::uint32_t portId() const = 0;
    [[nodiscard]] virtual std::optional<NetlinkError> send(std::span<const std::uint8_t> message) = 0;
    // The length of the next datagram without taking it (MSG_PEEK | MSG_TRUNC), or -1 with err.
    [[nodiscard]] virtual Datagram peek() = 0;
    [[nodiscard]] virtual Datagram receive(std::span<std::uint8_t> buffer) = 0;
};

// The next datagram from the kernel, in buffer, which first grows to the datagram's length (a
// peek), as iproute2 sizes its receive buffer. EINTR repeats the call; datagrams from anyone else
// are passed over, since anyone may send to a bound netlink port. size is -1 with err when a call
// fails: EAGAIN on a socket that does not block and has nothing queued, ENOBUFS when the kernel
// dropped messages because the socket was full. Requests and notifications both read through it.
[[nodiscard]] Datagram receiveFromKernel(Transport& transport, std::vector<std::uint8_t>& buffer);

// Sends the request and feeds the reply's record messages to sink. The buffer grows to the
// length of the next datagram before each receive, so no datagram is too long for it. An
// interrupted dump is read to its end and requested again, at most kDumpAttempts times in all;
// EINTR repeats the call; datagrams not from the kernel are ignored. A get whose error
// acknowledgement says ENOENT (or ENODATA) ends with sink empty and no error. sequence is the
// last one used and is advanced.
[[nodiscard]] std::optional<NetlinkError> runRequest(Transport& transport, const Request& request, MessageSink& sink,
                                                     std::vector<std::uint8_t>& buffer, std::uint32_t& sequence);

}  // namespace platform::rtnl
