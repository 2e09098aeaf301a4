// The slots are read as the kernel's packet_mmap documentation has it: a slot is the reader's while
// its status holds TP_STATUS_USER, and goes back with TP_STATUS_KERNEL.
#include "platform/packet/packet_ring.h"

#include "platform/packet/packet_socket.h"

#include <linux/if_packet.h>
#include <sys/mman.h>
#include <sys/socket.h>

#include <cerrno>
#include <utility>

namespace platform::packet {
namespace {

constexpr std::size_t kSlots = PacketRing::kBlockSize / PacketRing::kSlotSize * PacketRing::kBlocks;

}  // namespace

PacketRing::~PacketRing()
{
    unmap();
}

PacketRing::PacketRing(PacketRing&& other) noexcept
    : area_(std::exchange(other.area_, nullptr)), size_(std::exchange(other.size_, 0)), next_(other.next_)
{
}

PacketRing& PacketRing::operator=(PacketRing&& other) noexcept
{
    if (this != &other) {
        unmap();
        area_ = std::exchange(other.area_, nullptr);
        size_ = std::exchange(other.size_, 0);
        next_ = other.next_;
    }
    return *this;
}

void PacketRing::unmap()
{
    if (area_ != nullptr)
        ::munmap(area_, size_);
    area_ = nullptr;
}

std::optional<PacketError> PacketRing::setUp(int fd)
{
    const int version = TPACKET_V2;
    if (::setsockopt(fd, SOL_PACKET, PACKET_VERSION, &version, sizeof version) != 0)
        return PacketError{"cannot set the packet ring's version", errno};
    tpacket_req request{};
    request.tp_block_size = kBlockSize;
    request.tp_block_nr = kBlocks;
    request.tp_frame_size = kSlotSize;
    request.tp_frame_nr = kSlots;
    if (::setsockopt(fd, SOL_PACKET, PACKET_RX_RING, &request, sizeof request) != 0)
        return PacketError{"cannot set a packet ring up", errno};
    void* area = ::mmap(nullptr, kBlockSize * kBlocks, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (area == MAP_FAILED)
        return PacketError{"cannot map the packet ring", errno};
    unmap();
    area_ = static_cast<std::uint8_t*>(area);
    size_ = kBlockSize * kBlocks;
    next_ = 0;
    return std::nullopt;
}

std::size_t PacketRing::take(const std::function<void(const Frame&)>& handle, std::size_t limit)
{
    std::size_t taken = 0;
    while (area_ != nullptr && taken < limit) {
        // Slots do not straddle blocks: each block holds a whole number of them.
        std::uint8_t* slot = area_ + next_ * kSlotSize;
        auto* header = reinterpret_cast<tpacket2_hdr*>(slot);
        const std::uint32_t status = __atomic_load_n(&header->tp_status, __ATOMIC_ACQUIRE);
        if ((status & TP_STATUS_USER) == 0)
            break;
        const auto* from = reinterpret_cast<const sockaddr_ll*>(slot + TPACKET_ALIGN(sizeof(tpacket2_hdr)));
        Frame frame;
        const std::size_t room = kSlotSize - std::min<std::size_t>(header->tp_mac, kSlotSize);
        frame.bytes = std::span<const std::uint8_t>(slot + header->tp_mac, std::min<std::size_t>(header->tp_snaplen, room));
        frame.length = header->tp_len;
        frame.ifindex = from->sll_ifindex;
        frame.type = from->sll_pkttype;
        handle(frame);
        __atomic_store_n(&header->tp_status, TP_STATUS_KERNEL, __ATOMIC_RELEASE);
        next_ = (next_ + 1) % kSlots;
        ++taken;
    }
    return taken;
}

}  // namespace platform::packet
