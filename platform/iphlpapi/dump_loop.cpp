// The dump loop: request, receive until NLMSG_DONE, again while the kernel says it was interrupted.
#include "platform/iphlpapi/dump_loop.h"

#include <linux/rtnetlink.h>

#include <algorithm>
#include <cerrno>

namespace platform::iphlpapi {
namespace {

// Fetches one kernel table over a netlink transport and repeats the dump if the table changed
// meanwhile. runDump sends a request and calls receiveReply, which reads datagrams and passes each
// to processReplyBuffer until that reports the end or a failure. Records reach the sink as they
// are parsed, before it is known whether the attempt was interrupted.
std::optional<NetlinkError> receiveReply(DumpTransport& transport, const DumpExpectation& expected,
                                         MessageSink& sink, std::span<std::uint8_t> buffer, bool& interrupted)
{
    for (;;) {
        const Datagram datagram = transport.receive(buffer);
        if (datagram.size < 0) {
            if (datagram.err == EINTR)
                continue;
            return NetlinkError{NetlinkFailure::Io, datagram.err, "cannot read netlink reply"};
        }
        if (datagram.size == 0)
            return NetlinkError{NetlinkFailure::Io, EPIPE, "netlink socket closed during the dump"};
        if (datagram.truncated)
            return NetlinkError{NetlinkFailure::Io, EMSGSIZE, "netlink reply larger than the receive buffer"};
        if (datagram.senderPort != 0)
            continue;  // not from the kernel

        // Keeps the view inside the buffer even if the transport reports a larger size.
        const auto received = std::min(static_cast<std::size_t>(datagram.size), buffer.size());
        const auto outcome = processReplyBuffer(Bytes(buffer.data(), received), expected, sink);
        // Once set, the mark stays for the whole attempt, since an interruption seen in any
        // datagram spoils the complete dump.
        interrupted = interrupted || outcome.interrupted;
        if (outcome.step == ReplyStep::Failed)
            return outcome.error;
        if (outcome.step == ReplyStep::Done)
            return std::nullopt;
    }
}

}  // namespace

std::optional<NetlinkError> runDump(DumpTransport& transport, DumpKind kind, MessageSink& sink,
                                    std::span<std::uint8_t> buffer, std::uint32_t& sequence)
{
    // The kernel answers a GET dump with messages of the matching NEW type.
    const std::uint16_t recordType = kind == DumpKind::Neighbours ? RTM_NEWNEIGH : RTM_NEWLINK;
    for (int attempt = 0; attempt < kDumpAttempts; ++attempt) {
        // Each attempt has its own number: from 7, the first uses 8 and the second 9.
        // processReplyBuffer fails on any other number.
        const DumpExpectation expected{++sequence, transport.portId(), recordType};
        if (auto error = transport.sendRequest(kind, expected.sequence))
            return error;
        // Tells the sink that a new attempt begins, since an interrupted one has already fed it
        // records.
        sink.restart();
        bool interrupted = false;
        if (auto error = receiveReply(transport, expected, sink, buffer, interrupted))
            return error;
        if (!interrupted)
            return std::nullopt;
    }
    return NetlinkError{NetlinkFailure::Busy, EAGAIN, "table kept changing during the dump"};
}

}  // namespace platform::iphlpapi
