// A transport that receives the rest of a long reply in a thread of its own while the caller works
// through what came before. The kernel fills each datagram of a dump inside the receive call that
// asks for it, so that filling then runs beside the caller's handling of the datagram before.
#pragma once

#include "platform/fd/unique_fd.h"
#include "platform/rtnl/receive_loop.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::rtnl {

// A reply that is still going after this many datagrams (about 1 200 neighbours) is long enough
// to pay for the thread; a shorter one is read without.
inline constexpr std::size_t kDirectDatagrams = 3;

// Whether reading ahead can pay here: the process may run on more than one CPU.
[[nodiscard]] bool readAheadPays();

// Whether a reply's datagram holds its last message (NLMSG_DONE, NLMSG_ERROR or a message
// that is not part of a multipart reply), or bytes that are not whole messages.
[[nodiscard]] bool endsReply(Bytes datagram);

class ReadAheadTransport final : public Transport {
public:
    // inner: the socket's transport; fd: its descriptor, which the reader waits on. The reader
    // starts once directDatagrams of a reply came straight from the socket without ending it.
    ReadAheadTransport(Transport& inner, int fd, std::size_t directDatagrams = kDirectDatagrams);
    ~ReadAheadTransport() override;
    ReadAheadTransport(const ReadAheadTransport&) = delete;
    ReadAheadTransport& operator=(const ReadAheadTransport&) = delete;

    [[nodiscard]] std::uint32_t portId() const override { return inner_.portId(); }
    // Ends the reading ahead of the reply before, then sends.
    [[nodiscard]] std::optional<NetlinkError> send(std::span<const std::uint8_t> message) override;
    // The first datagrams of a reply come straight from the socket; when they do not end the
    // reply, the reader starts and the rest comes from it, in order.
    [[nodiscard]] Datagram peek() override;
    [[nodiscard]] Datagram receive(std::span<std::uint8_t> buffer) override;

private:
    struct Received {
        Datagram datagram;
        std::vector<std::uint8_t> bytes;
    };
    void startReader();
    void stopReader();
    // Waits for the reader's next datagram; false when it stopped without one.
    [[nodiscard]] bool waitForQueued();
    void readRest();

    Transport& inner_;
    int fd_;
    UniqueFd wake_;  // an eventfd that tells the reader to stop waiting
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Received> queue_;
    bool stopping_ = false;
    bool ahead_ = false;      // the rest of this reply comes from the reader
    std::size_t directDatagrams_;
    std::size_t direct_ = 0;  // datagrams of this reply received straight from the socket
    std::atomic<bool> reading_ = false;
    std::thread reader_;
};

}  // namespace platform::rtnl
