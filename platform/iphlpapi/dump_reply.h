// Processing of one received buffer of a dump reply, apart from any socket.
#pragma once

#include "platform/iphlpapi/netlink_error.h"
#include "platform/iphlpapi/netlink_message.h"

#include <cstdint>
#include <optional>

namespace platform::iphlpapi {

// Receives the record messages of a dump.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Forgets what it took so far: the dump starts again.
    virtual void restart() = 0;
    // One message of the record type; an error ends the dump.
    [[nodiscard]] virtual std::optional<NetlinkError> take(Bytes message) = 0;
};

enum class ReplyStep {
    More,    // the reply goes on in the next buffer
    Done,    // NLMSG_DONE arrived
    Failed,  // see error
};

struct BufferOutcome {
    ReplyStep step = ReplyStep::More;
    bool interrupted = false;  // a message carried NLM_F_DUMP_INTR
    std::optional<NetlinkError> error;
};

// What the buffer's messages must match.
struct DumpExpectation {
    std::uint32_t sequence;
    std::uint32_t portId;
    std::uint16_t recordType;  // RTM_NEWNEIGH, RTM_NEWLINK
};

// Hands each record message of buffer to sink, in order, and says how the reply stands.
// A message of another sequence or port, NLMSG_ERROR with an error, NLMSG_DONE carrying an
// error, NLMSG_OVERRUN and bytes that do not make a whole message all fail the reply.
[[nodiscard]] BufferOutcome processReplyBuffer(Bytes buffer, const DumpExpectation& expected,
                                               MessageSink& sink);

}  // namespace platform::iphlpapi
