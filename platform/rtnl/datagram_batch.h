// Every datagram queued on a netlink socket, taken a batch at a time (recvmmsg), for a reader of
// notifications: one call takes a burst, and one takes a lone notification with no peek before
// it and no empty receive after it.
#pragma once

#include "platform/rtnl/netlink_message.h"

#include <sys/socket.h>
#include <linux/netlink.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform::rtnl {

class DatagramBatch {
public:
    // Datagrams a call takes at most, and the room of each: a notification is one message, well
    // under a page; a longer one is told as truncated.
    static constexpr std::size_t kSlots = 32;
    static constexpr std::size_t kSlotSize = 16 * 1024;

    DatagramBatch();

    // Takes what is queued on fd, without waiting: the count (0 to kSlots), or -1 with errno set
    // (EAGAIN when nothing is queued, ENOBUFS when the kernel dropped messages since the last
    // call). A count under kSlots means that the queue was emptied.
    [[nodiscard]] int receive(int fd);

    [[nodiscard]] Bytes datagram(int i) const;
    [[nodiscard]] bool truncated(int i) const { return (messages_[static_cast<std::size_t>(i)].msg_hdr.msg_flags & MSG_TRUNC) != 0; }
    // The sender's port: 0 for the kernel; anyone else may send to a bound port too.
    [[nodiscard]] std::uint32_t sender(int i) const;

private:
    // Not zeroed: a page is touched only when a datagram is written into it.
    std::unique_ptr<std::uint8_t[]> room_;
    std::array<mmsghdr, kSlots> messages_{};
    std::array<iovec, kSlots> vectors_{};
    std::array<sockaddr_nl, kSlots> senders_{};
};

}  // namespace platform::rtnl
