// recvmmsg over slots set up once.
#include "platform/rtnl/datagram_batch.h"

#include <algorithm>

namespace platform::rtnl {

// Receives up to kSlots datagrams with one system call, each into its own slice of a single
// buffer. The accessors read the latest batch, so i must be below the count receive returned, and
// a batch must be used before the next call refills the slots.
DatagramBatch::DatagramBatch() : room_(new std::uint8_t[kSlots * kSlotSize]) {}

int DatagramBatch::receive(int fd)
{
    for (std::size_t i = 0; i < kSlots; ++i) {
        vectors_[i] = {room_.get() + i * kSlotSize, kSlotSize};
        // Rebuilt on each call, since the kernel overwrites the name length and flags with its
        // results.
        messages_[i] = {};
        messages_[i].msg_hdr.msg_name = &senders_[i];
        messages_[i].msg_hdr.msg_namelen = sizeof senders_[i];
        messages_[i].msg_hdr.msg_iov = &vectors_[i];
        messages_[i].msg_hdr.msg_iovlen = 1;
    }
    return recvmmsg(fd, messages_.data(), kSlots, MSG_DONTWAIT, nullptr);
}

Bytes DatagramBatch::datagram(int i) const
{
    const auto slot = static_cast<std::size_t>(i);
    return Bytes(room_.get() + slot * kSlotSize, std::min<std::size_t>(messages_[slot].msg_len, kSlotSize));
}

std::uint32_t DatagramBatch::sender(int i) const
{
    const auto slot = static_cast<std::size_t>(i);
    // A sender address of another size cannot be the kernel's.
    return messages_[slot].msg_hdr.msg_namelen == sizeof senders_[slot] ? senders_[slot].nl_pid : ~0u;
}

}  // namespace platform::rtnl
