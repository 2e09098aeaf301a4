// A PACKET_RX_RING (TPACKET_V2) on a packet socket: the kernel writes each frame into a slot of a
// mapping shared with this process and the reader takes it in place, so that a burst costs no
// call per frame, only the poll that says there is one.
#pragma once

#include "platform/packet/packet_error.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace platform::packet {

struct Frame;

class PacketRing {
public:
    // 512 slots of 2 KiB in 1 MiB: an ARP or neighbour discovery frame fits a slot many times over;
    // a longer frame is cut to its slot and says so by its length.
    static constexpr std::size_t kBlockSize = 64 * 1024;
    static constexpr std::size_t kBlocks = 16;
    static constexpr std::size_t kSlotSize = 2048;

    PacketRing() = default;
    ~PacketRing();
    PacketRing(PacketRing&& other) noexcept;
    PacketRing& operator=(PacketRing&& other) noexcept;
    PacketRing(const PacketRing&) = delete;
    PacketRing& operator=(const PacketRing&) = delete;

    // Sets the socket's ring up and maps it; needs no capability.
    [[nodiscard]] std::optional<PacketError> setUp(int fd);

    // Hands each frame the kernel has written (at most limit) to take, in order, and gives its
    // slot back; returns how many.
    std::size_t take(const std::function<void(const Frame&)>& handle, std::size_t limit);

    [[nodiscard]] bool ready() const { return area_ != nullptr; }

private:
    void unmap();

    std::uint8_t* area_ = nullptr;
    std::size_t size_ = 0;
    std::size_t next_ = 0;  // the slot the kernel fills next
};

}  // namespace platform::packet
