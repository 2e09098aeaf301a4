// Processing of one received buffer of a reply, apart from any socket.
#pragma once

#include "platform/rtnl/netlink_error.h"
#include "platform/rtnl/netlink_message.h"

#include <cstdint>
#include <optional>

namespace platform::rtnl {

// Receives the record messages of a reply.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Forgets what it took so far: an interrupted dump starts again.
    virtual void restart() = 0;
    // One message of the record type; an error ends the reply.
    [[nodiscard]] virtual std::optional<NetlinkError> take(Bytes message) = 0;
};

enum class ReplyStep {
    More,    // the reply goes on in the next buffer
    Done,    // NLMSG_DONE of a dump, or the one record or acknowledgement of a get
    Failed,  // see error
};

struct BufferOutcome {
    ReplyStep step = ReplyStep::More;
    bool interrupted = false;  // a message carried NLM_F_DUMP_INTR
    std::optional<NetlinkError> error;
};

// What the buffer's messages must match. A sequence or port of 0 is not checked, as libmnl's
// callback runner has it: notifications carry those of whatever request caused them.
struct ReplyExpectation {
    std::uint32_t sequence;
    std::uint32_t portId;
    std::uint16_t recordType;    // RTM_NEWNEIGH, RTM_NEWLINK, RTM_NEWADDR, RTM_NEWROUTE
    bool dump = true;            // a dump ends at NLMSG_DONE; a get at its record or error
    std::uint16_t removalType = 0;  // notifications: the type of a removal (RTM_DELNEIGH), taken too
};

// Hands each record message of buffer to sink, in order, and says how the reply stands.
// A message of another sequence or port, NLMSG_ERROR with an error (of any int value, INT_MIN
// included), NLMSG_DONE carrying an error, NLMSG_OVERRUN and bytes that do not make a whole
// message all fail the reply; the error's err is a positive errno, or EPROTO where the value
// the kernel sent is not a negated one (-1 to -4095). A value of zero or above in NLMSG_DONE is
// no error, as iproute2 reads it; a positive one in NLMSG_ERROR fails with EPROTO.
[[nodiscard]] BufferOutcome processReplyBuffer(Bytes buffer, const ReplyExpectation& expected, MessageSink& sink);

}  // namespace platform::rtnl
