// The NETLINK_ROUTE socket: opening, the dump request and the receive call.
#pragma once

#include "platform/iphlpapi/dump_loop.h"
#include "platform/iphlpapi/netlink_error.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct mnl_socket;

namespace platform::iphlpapi {

// Bytes offered to each receive; the kernel sizes its dump batches by what the reader offers
// (up to 32 KiB), and a batch that does not fit is truncated.
inline constexpr std::size_t kReceiveBufferSize = 64 * 1024;

class NetlinkSocket final : public DumpTransport {
public:
    NetlinkSocket();
    ~NetlinkSocket() override;
    NetlinkSocket(const NetlinkSocket&) = delete;
    NetlinkSocket& operator=(const NetlinkSocket&) = delete;

    [[nodiscard]] std::optional<NetlinkError> open();

    // runDump over this socket with a buffer of kReceiveBufferSize.
    [[nodiscard]] std::optional<NetlinkError> dump(DumpKind kind, MessageSink& sink);

    [[nodiscard]] std::uint32_t portId() const override { return portId_; }
    [[nodiscard]] std::optional<NetlinkError> sendRequest(DumpKind kind, std::uint32_t sequence) override;
    [[nodiscard]] Datagram receive(std::span<std::uint8_t> buffer) override;

private:
    struct Closer {
        void operator()(mnl_socket* socket) const;
    };

    std::unique_ptr<mnl_socket, Closer> socket_;
    std::uint32_t portId_ = 0;
    std::uint32_t sequence_ = 0;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace platform::iphlpapi
