// The NETLINK_ROUTE socket: opening, the dump request and the receive loop.
#pragma once

#include "platform/iphlpapi/dump_reply.h"
#include "platform/iphlpapi/netlink_error.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct mnl_socket;

namespace platform::iphlpapi {

// How often an interrupted dump is requested before giving up with NetlinkFailure::Busy.
inline constexpr int kDumpAttempts = 5;

// Bytes offered to each receive; the kernel sizes its dump batches by what the reader offers
// (up to 32 KiB), and a batch that does not fit is truncated.
inline constexpr std::size_t kReceiveBufferSize = 64 * 1024;

enum class DumpKind {
    Neighbours,  // RTM_GETNEIGH, AF_INET
    Links,       // RTM_GETLINK
};

class NetlinkSocket {
public:
    NetlinkSocket();
    ~NetlinkSocket();
    NetlinkSocket(const NetlinkSocket&) = delete;
    NetlinkSocket& operator=(const NetlinkSocket&) = delete;

    [[nodiscard]] std::optional<NetlinkError> open();

    // Requests the dump and feeds its record messages to sink; an interrupted dump is read to
    // its end and requested again, at most kDumpAttempts times in all.
    [[nodiscard]] std::optional<NetlinkError> dump(DumpKind kind, MessageSink& sink);

private:
    struct Closer {
        void operator()(mnl_socket* socket) const;
    };

    [[nodiscard]] std::optional<NetlinkError> send(DumpKind kind, std::uint32_t sequence);
    [[nodiscard]] std::optional<NetlinkError> receive(const DumpExpectation& expected, MessageSink& sink,
                                                      bool& interrupted);

    std::unique_ptr<mnl_socket, Closer> socket_;
    std::uint32_t portId_ = 0;
    std::uint32_t sequence_ = 0;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace platform::iphlpapi
