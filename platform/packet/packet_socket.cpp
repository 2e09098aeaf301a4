// The socket is opened with protocol 0, which the kernel delivers nothing to, so that nothing is
// queued before the filter is in place; bind() then names the protocol and the interface.
#include "platform/packet/packet_socket.h"

#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace platform::packet {

std::optional<PacketError> PacketSocket::open()
{
    UniqueFd fd(::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0));
    if (!fd)
        return PacketError{"cannot open a packet socket", errno};
    // Room for a burst of replies (a whole range answering at once) between two reads; the kernel
    // caps it at rmem_max and doubles it for its own bookkeeping.
    const int room = kReceiveRoom;
    if (::setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &room, sizeof room) != 0)
        return PacketError{"cannot size a packet socket", errno};
    fd_ = std::move(fd);
    return std::nullopt;
}

std::optional<PacketError> PacketSocket::attach(int ifindex, const Filter& filter, Outgoing outgoing)
{
    sock_fprog program{};
    program.len = static_cast<unsigned short>(filter.size());
    program.filter = const_cast<sock_filter*>(filter.data());
    if (::setsockopt(fd_.get(), SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) != 0)
        return PacketError{"cannot attach a packet filter", errno};
    const int ignore = outgoing == Outgoing::Ignore ? 1 : 0;
    if (::setsockopt(fd_.get(), SOL_PACKET, PACKET_IGNORE_OUTGOING, &ignore, sizeof ignore) != 0)
        return PacketError{"cannot leave outgoing frames out", errno};
    sockaddr_ll address{};
    address.sll_family = AF_PACKET;
    address.sll_protocol = htons(ETH_P_ALL);
    address.sll_ifindex = ifindex;
    if (::bind(fd_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return PacketError{"cannot bind a packet socket", errno};
    ifindex_ = ifindex;
    return std::nullopt;
}

std::optional<PacketError> PacketSocket::send(std::span<const std::uint8_t> frame)
{
    if (ifindex_ == 0)
        return PacketError{"cannot send a frame", EDESTADDRREQ};
    for (;;) {
        if (::send(fd_.get(), frame.data(), frame.size(), 0) >= 0)
            return std::nullopt;
        if (errno != EINTR)
            return PacketError{"cannot send a frame", errno};
    }
}

std::optional<PacketError> PacketSocket::receive(const FrameHandler& take, std::size_t& handled)
{
    handled = 0;
    if (ring_.ready()) {
        handled = ring_.take(take, kBatch);
        return std::nullopt;
    }
    if (buffer_.empty())
        buffer_.resize(kMaxFrame);
    while (handled < kBatch) {
        sockaddr_ll from{};
        socklen_t fromLength = sizeof from;
        const ssize_t length = ::recvfrom(fd_.get(), buffer_.data(), buffer_.size(), MSG_DONTWAIT | MSG_TRUNC,
                                          reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (length < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN)
                return std::nullopt;
            return PacketError{"cannot receive a frame", errno};
        }
        const auto whole = static_cast<std::size_t>(length);
        Frame frame;
        frame.bytes = std::span<const std::uint8_t>(buffer_.data(), std::min(whole, buffer_.size()));
        frame.length = whole;
        frame.ifindex = from.sll_ifindex;
        frame.type = from.sll_pkttype;
        ++handled;
        take(frame);
    }
    return std::nullopt;
}

}  // namespace platform::packet
