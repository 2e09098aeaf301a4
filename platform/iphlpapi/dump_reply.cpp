// The per-buffer half of the dump receive loop.
#include "platform/iphlpapi/dump_reply.h"

#include <cerrno>
#include <cstring>

namespace platform::iphlpapi {
namespace {

// Walks the netlink messages packed in one received buffer and tells the receive loop whether to
// go on, stop or fail. processReplyBuffer checks each header against the request, then acts on the
// message type, passing wanted records to the sink. Each failure goes through this helper, which
// keeps the interruption mark gathered so far.
BufferOutcome failed(NetlinkError error, bool interrupted)
{
    BufferOutcome outcome;
    outcome.step = ReplyStep::Failed;
    outcome.interrupted = interrupted;
    outcome.error = error;
    return outcome;
}

NetlinkError replyError(int err, std::string_view what)
{
    return NetlinkError{NetlinkFailure::Reply, err, what};
}

}  // namespace

BufferOutcome processReplyBuffer(Bytes buffer, const DumpExpectation& expected, MessageSink& sink)
{
    BufferOutcome outcome;
    std::size_t offset = 0;
    // Advancing by the aligned length may overshoot the end: a last message of 21 bytes moves
    // offset to 24 in a 21-byte buffer, which simply ends the loop.
    while (offset < buffer.size()) {
        const Bytes rest = buffer.subspan(offset);
        const auto header = readMessageHeader(rest);
        if (!header)
            return failed(replyError(EPROTO, "reply holds a truncated message"), outcome.interrupted);
        const Bytes message = messageBytes(rest, *header);

        // Checked before the type, so even an error or end message must carry this request's
        // sequence and port.
        if (header->nlmsg_seq != expected.sequence || header->nlmsg_pid != expected.portId)
            return failed(replyError(EPROTO, "reply does not match the request"), outcome.interrupted);
        // Tested ahead of the switch so that the flag also counts on the closing NLMSG_DONE.
        if (header->nlmsg_flags & NLM_F_DUMP_INTR)
            outcome.interrupted = true;

        switch (header->nlmsg_type) {
        case NLMSG_DONE: {
            // The kernel puts the dump's own failure, if any, after the header.
            if (message.size() >= NLMSG_HDRLEN + sizeof(int)) {
                int error;
                // Copied out because the byte buffer gives no promise of alignment for an int.
                std::memcpy(&error, message.data() + NLMSG_HDRLEN, sizeof error);
                // The kernel reports failures as negative errno values, so -12 is passed on as 12
                // (ENOMEM).
                if (error < 0)
                    return failed(replyError(-error, "kernel ended the dump with an error"), outcome.interrupted);
            }
            outcome.step = ReplyStep::Done;
            return outcome;
        }
        case NLMSG_ERROR: {
            if (message.size() < NLMSG_HDRLEN + sizeof(nlmsgerr))
                return failed(replyError(EPROTO, "kernel sent a truncated error message"), outcome.interrupted);
            int error;
            std::memcpy(&error, message.data() + NLMSG_HDRLEN, sizeof error);
            // Zero means success here, and a code of either sign ends up as a positive errno.
            if (error != 0)
                return failed(replyError(error < 0 ? -error : error, "kernel refused the dump"), outcome.interrupted);
            break;  // an acknowledgement
        }
        case NLMSG_OVERRUN:
            return failed(replyError(ENOBUFS, "kernel reported lost messages"), outcome.interrupted);
        case NLMSG_NOOP:
            break;
        default:
            // Messages of other types are skipped without failing the dump, while an error from
            // the sink ends it at once.
            if (header->nlmsg_type == expected.recordType) {
                if (auto error = sink.take(message))
                    return failed(*error, outcome.interrupted);
            }
            break;
        }
        // The last message of a buffer may lack its padding.
        offset += NLMSG_ALIGN(header->nlmsg_len);
    }
    // The buffer ran out before NLMSG_DONE, so the dump continues in the next datagram.
    return outcome;
}

}  // namespace platform::iphlpapi
