// The per-buffer half of the receive loop: checks each message and hands the records on.
#include "platform/rtnl/reply_walker.h"

#include <cerrno>
#include <cstring>

namespace platform::rtnl {
namespace {

// The largest errno the kernel hands out negated (MAX_ERRNO).
constexpr int kMaxErrno = 4095;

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

// The kernel sends a failure as a negated errno; any other value (INT_MIN, which has no
// positive counterpart, included) is not one it can send.
int errnoOf(int value)
{
    return value < 0 && value >= -kMaxErrno ? -value : EPROTO;
}

int readInt(Bytes message)
{
    int value;
    std::memcpy(&value, message.data() + NLMSG_HDRLEN, sizeof value);
    return value;
}

}  // namespace

BufferOutcome processReplyBuffer(Bytes buffer, const ReplyExpectation& expected, MessageSink& sink)
{
    BufferOutcome outcome;
    const auto done = [&outcome] {
        outcome.step = ReplyStep::Done;
        return outcome;
    };
    std::size_t offset = 0;
    while (offset < buffer.size()) {
        const Bytes rest = buffer.subspan(offset);
        const auto header = readMessageHeader(rest);
        if (!header)
            return failed(replyError(EPROTO, "reply holds a truncated message"), outcome.interrupted);
        const Bytes message = messageBytes(rest, *header);

        if ((expected.sequence != 0 && header->nlmsg_seq != expected.sequence)
            || (expected.portId != 0 && header->nlmsg_pid != expected.portId))
            return failed(replyError(EPROTO, "reply does not match the request"), outcome.interrupted);
        if (header->nlmsg_flags & NLM_F_DUMP_INTR)
            outcome.interrupted = true;

        switch (header->nlmsg_type) {
        case NLMSG_DONE: {
            // The kernel puts the dump's own failure, if any, after the header; a value of zero
            // or above is no failure (iproute2 reads it the same way).
            if (message.size() >= NLMSG_HDRLEN + sizeof(int)) {
                const int value = readInt(message);
                if (value < 0)
                    return failed(replyError(errnoOf(value), "kernel ended the dump with an error"),
                                  outcome.interrupted);
            }
            return done();
        }
        case NLMSG_ERROR: {
            if (message.size() < NLMSG_HDRLEN + sizeof(nlmsgerr))
                return failed(replyError(EPROTO, "kernel sent a truncated error message"), outcome.interrupted);
            const int value = readInt(message);
            if (value != 0)
                return failed(replyError(errnoOf(value), expected.dump ? "kernel refused the dump"
                                                                       : "kernel refused the request"),
                              outcome.interrupted);
            // An acknowledgement: the end of a get, nothing in a dump.
            if (!expected.dump)
                return done();
            break;
        }
        case NLMSG_OVERRUN:
            return failed(replyError(ENOBUFS, "kernel reported lost messages"), outcome.interrupted);
        case NLMSG_NOOP:
            break;
        default:
            if (header->nlmsg_type == expected.recordType
                || (expected.removalType != 0 && header->nlmsg_type == expected.removalType)) {
                if (auto error = sink.take(message))
                    return failed(*error, outcome.interrupted);
                if (!expected.dump)
                    return done();
            }
            break;
        }
        // The last message of a buffer may lack its padding.
        offset += NLMSG_ALIGN(header->nlmsg_len);
    }
    return outcome;
}

}  // namespace platform::rtnl
