// The request loop: send, receive until the reply ends, again while a dump says it was interrupted.
#include "platform/rtnl/receive_loop.h"

#include <algorithm>
#include <cerrno>

namespace platform::rtnl {
namespace {

// Carries one request through to its outcome over a Transport. Each attempt is encoded and sent by
// runRequest, and receiveReply then feeds datagrams from receiveFromKernel to processReplyBuffer
// until that reports the end or a failure. The sink is restarted for each attempt, while the
// buffer and the sequence number belong to the caller and carry over from one attempt to the next.
std::optional<NetlinkError> receiveReply(Transport& transport, const ReplyExpectation& expected, MessageSink& sink,
                                         std::vector<std::uint8_t>& buffer, bool& interrupted)
{
    for (;;) {
        const Datagram datagram = receiveFromKernel(transport, buffer);
        if (datagram.size < 0)
            return NetlinkError{NetlinkFailure::Io, datagram.err, "cannot read netlink reply"};
        if (datagram.size == 0)
            return NetlinkError{NetlinkFailure::Io, EPIPE, "netlink socket closed during the reply"};
        if (datagram.truncated)
            return NetlinkError{NetlinkFailure::Io, EMSGSIZE, "netlink reply larger than the receive buffer"};

        const auto received = std::min(static_cast<std::size_t>(datagram.size), buffer.size());
        const auto outcome = processReplyBuffer(Bytes(buffer.data(), received), expected, sink);
        // Once set, the flag stays set through later datagrams. Reading still goes on to the
        // reply's end, so that nothing of it is left on the socket for the next attempt.
        interrupted = interrupted || outcome.interrupted;
        if (outcome.step == ReplyStep::Failed)
            return outcome.error;
        if (outcome.step == ReplyStep::Done)
            return std::nullopt;
    }
}

}  // namespace

Datagram receiveFromKernel(Transport& transport, std::vector<std::uint8_t>& buffer)
{
    for (;;) {
        const Datagram next = transport.peek();
        if (next.size < 0) {
            if (next.err == EINTR)
                continue;
            return next;
        }
        // The buffer only grows, so a short datagram after a long one leaves its size alone; the
        // valid length is the returned size, not buffer.size().
        if (static_cast<std::size_t>(next.size) > buffer.size())
            buffer.resize(static_cast<std::size_t>(next.size));
        const Datagram datagram = transport.receive(buffer);
        if (datagram.size < 0 && datagram.err == EINTR)
            continue;
        // The foreign datagram has already been taken off the socket, so the loop moves on to the
        // next one. Failures skip this test and are returned.
        if (datagram.size >= 0 && datagram.senderPort != 0)
            continue;  // not from the kernel
        return datagram;
    }
}

std::optional<NetlinkError> runRequest(Transport& transport, const Request& request, MessageSink& sink,
                                       std::vector<std::uint8_t>& buffer, std::uint32_t& sequence)
{
    const bool dump = request.isDump();
    const int attempts = dump ? kDumpAttempts : 1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // Each attempt gets its own number, so its expectation differs from the one before:
        // starting from 10, five attempts use 11 to 15.
        const ReplyExpectation expected{++sequence, transport.portId(), request.replyType(), dump};
        alignas(nlmsghdr) std::uint8_t message[kMaxRequestSize];
        const auto length = encodeRequest(request, expected.sequence, message);
        if (!length)
            return NetlinkError{NetlinkFailure::Reply, EINVAL, "request lacks an address or an interface"};
        if (auto error = transport.send({message, *length}))
            return error;
        sink.restart();
        bool interrupted = false;
        if (auto error = receiveReply(transport, expected, sink, buffer, interrupted)) {
            // The kernel's way of saying that a get has no such entry.
            if (!dump && error->failure == NetlinkFailure::Reply && (error->err == ENOENT || error->err == ENODATA)) {
                sink.restart();
                return std::nullopt;
            }
            return error;
        }
        // A get has no dump to be interrupted; the flag means nothing on its reply.
        if (!interrupted || !dump)
            return std::nullopt;
    }
    // Reached only by a dump whose every attempt was interrupted; a get always returns within its
    // single pass.
    return NetlinkError{NetlinkFailure::Busy, EAGAIN, "table kept changing during the dump"};
}

}  // namespace platform::rtnl
