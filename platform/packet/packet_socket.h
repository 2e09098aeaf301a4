// One AF_PACKET socket: opened while the process holds CAP_NET_RAW, then (needing no capability)
// given a filter and bound to one interface or to every one, to send whole Ethernet frames and
// receive those the filter takes.
//
// Receiving is one call, receive(), that hands over every frame queued at that moment, each as a
// span that lives until the handler returns; a caller polls fd() for more. A PACKET_RX_RING can
// stand behind the same call (the handler then reads the ring's slot in place), so that no reader
// depends on how frames are queued.
#pragma once

#include "platform/fd/unique_fd.h"
#include "platform/packet/packet_error.h"
#include "platform/packet/packet_filter.h"
#include "platform/packet/packet_ring.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace platform::packet {

// One received frame, from its Ethernet header.
struct Frame {
    std::span<const std::uint8_t> bytes;  // at most the frame's first kMaxFrame bytes
    std::size_t length = 0;               // the frame's whole length, which may be more than bytes
    int ifindex = 0;                      // the interface it came in on
    std::uint8_t type = 0;                // PACKET_HOST, PACKET_BROADCAST, PACKET_OTHERHOST ...
};

using FrameHandler = std::function<void(const Frame&)>;

class PacketSocket {
public:
    // Longer frames are cut to this (the largest jumbo frame with room to spare).
    static constexpr std::size_t kMaxFrame = 16384;
    // receive() hands over at most this many frames a call, so that a flood cannot hold its caller.
    static constexpr std::size_t kBatch = 256;
    // The receive buffer asked for.
    static constexpr int kReceiveRoom = 1 << 20;

    PacketSocket() = default;
    // Takes a packet socket opened elsewhere (one handed over by descriptor).
    explicit PacketSocket(UniqueFd fd) : fd_(std::move(fd)) {}

    // Needs CAP_NET_RAW. The socket receives nothing until attach() binds it.
    [[nodiscard]] std::optional<PacketError> open();

    enum class Outgoing { Ignore, Receive };
    // Attaches filter, then binds to ifindex (0: every interface) for every protocol, so that no
    // frame the filter would refuse is ever queued. Frames this host sends are left out unless
    // Outgoing::Receive. Needs no capability; may be called again to change either.
    [[nodiscard]] std::optional<PacketError> attach(int ifindex, const Filter& filter,
                                                    Outgoing outgoing = Outgoing::Ignore);

    // Sends one whole frame, from its Ethernet header, out of the bound interface (a socket bound
    // to every interface cannot send).
    [[nodiscard]] std::optional<PacketError> send(std::span<const std::uint8_t> frame);

    // Puts a PACKET_RX_RING behind receive(), for a reader of many frames (the watch); needs no
    // capability.
    [[nodiscard]] std::optional<PacketError> useRing() { return ring_.setUp(fd_.get()); }
    [[nodiscard]] bool hasRing() const { return ring_.ready(); }

    // Hands each frame queued now (at most kBatch) to take, in order of arrival, without waiting.
    // handled: how many were handed over; kBatch means more may be waiting.
    [[nodiscard]] std::optional<PacketError> receive(const FrameHandler& take, std::size_t& handled);

    // For poll; -1 when not open.
    [[nodiscard]] int fd() const { return fd_.get(); }
    [[nodiscard]] bool isOpen() const { return fd_.valid(); }
    // Gives the descriptor up (to hand it to another program).
    [[nodiscard]] UniqueFd release() { return std::move(fd_); }

private:
    UniqueFd fd_;
    int ifindex_ = 0;
    std::vector<std::uint8_t> buffer_;
    PacketRing ring_;
};

}  // namespace platform::packet
