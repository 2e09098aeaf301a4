// The per-buffer half of the dump receive loop against crafted reply buffers.
#include "platform/iphlpapi/dump_reply.h"
#include "tests/iphlpapi/netlink_bytes.h"

#include <gtest/gtest.h>
#include <linux/rtnetlink.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <vector>

namespace platform::iphlpapi {
namespace {

using qn_test::ByteVector;
using qn_test::concat;
using qn_test::doneMessage;
using qn_test::errorMessage;
using qn_test::ExactBuffer;
using qn_test::MessageBuilder;

// Feeds one crafted buffer at a time to processReplyBuffer and checks how far it got. A case
// builds a buffer from records and control messages; the sink keeps the tags of the records it
// accepts, and the outcome says whether the reply is done, needs more data or failed. The
// interrupted mark is reported apart from that step. Sequence and port below are what the parser
// is told to expect, so a case creates a stray message by being one off.
constexpr std::uint32_t kSeq = 4711;
constexpr std::uint32_t kPort = 3210;

// Record messages carry a tag byte so that the test can tell which ones reached the sink.
ByteVector record(std::uint8_t tag, std::uint32_t seq = kSeq, std::uint32_t port = kPort,
                  std::uint16_t flags = NLM_F_MULTI, std::uint16_t type = RTM_NEWNEIGH)
{
    // A 16-byte header and one tag byte make 17 bytes, which is not a multiple of the netlink
    // alignment of 4; messages that follow need padding in between.
    return MessageBuilder(type, seq, port, flags).raw(&tag, 1).bytes();
}

class RecordingSink final : public MessageSink {
public:
    void restart() override { tags.clear(); }
    std::optional<NetlinkError> take(Bytes message) override
    {
        // A message with nothing behind its header is noted as tag 0 instead of being read past
        // its end.
        const std::uint8_t tag = message.size() > NLMSG_HDRLEN ? message[NLMSG_HDRLEN] : 0;
        // Refuses before storing, so the refused tag never appears among those taken.
        if (tag == failOn)
            return NetlinkError{NetlinkFailure::Reply, EPROTO, "sink refused"};
        tags.push_back(tag);
        return std::nullopt;
    }
    std::vector<std::uint8_t> tags;
    std::uint8_t failOn = 0xff;
};

struct ReplyCase {
    const char* name;
    // A function, so the buffer is built when the case runs and not while the table is
    // initialized.
    std::function<ByteVector()> buffer;
    ReplyStep step;
    bool interrupted;
    std::vector<std::uint8_t> taken;
    int err;  // of the error when step is Failed
};

void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.name; }

class DumpReplyTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(DumpReplyTest, ProcessesTheBuffer)
{
    const ReplyCase& c = GetParam();
    const ExactBuffer buffer(c.buffer());
    RecordingSink sink;
    // Only the sink failure case has a record with this tag; the others pass through the sink
    // unhindered.
    sink.failOn = 0xee;
    const BufferOutcome outcome = processReplyBuffer(buffer.span(), {kSeq, kPort, RTM_NEWNEIGH}, sink);

    EXPECT_EQ(outcome.step, c.step);
    // Independent of the step: an interrupt can come with Done as well as with More, and the
    // caller has to carry it over to later buffers.
    EXPECT_EQ(outcome.interrupted, c.interrupted);
    EXPECT_EQ(sink.tags, c.taken);
    // An error is present exactly when the step is Failed.
    ASSERT_EQ(outcome.error.has_value(), c.step == ReplyStep::Failed);
    if (outcome.error) {
        EXPECT_EQ(outcome.error->err, c.err);
        // Failures share one status whatever their errno, so the errno is what tells the cases
        // apart.
        EXPECT_EQ(toStatus(*outcome.error), ERROR_NETLINK_REPLY);
        EXPECT_FALSE(outcome.error->what.empty());
    }
}

// Records in front of a failure stay taken, and nothing behind it is. An error message with code 0
// is an acknowledgement and is skipped, while -EBUSY ends the reply as EBUSY. An empty buffer just
// means More. Claimed lengths fail on both sides: 512 exceeds the buffer, and 8 is less than the
// 16-byte header.
const ReplyCase kReplyCases[] = {
    {"records_then_done", [] { return concat({record(1), record(2), doneMessage(kSeq, kPort, 0)}); },
     ReplyStep::Done, false, {1, 2}, 0},
    {"records_without_done", [] { return concat({record(1), record(2), record(3)}); }, ReplyStep::More, false,
     {1, 2, 3}, 0},
    {"empty_buffer", [] { return ByteVector{}; }, ReplyStep::More, false, {}, 0},
    {"done_without_error_field", [] { return concat({record(1), doneMessage(kSeq, kPort, 0, false)}); },
     ReplyStep::Done, false, {1}, 0},
    {"nothing_after_done_is_taken", [] { return concat({record(1), doneMessage(kSeq, kPort, 0), record(2)}); },
     ReplyStep::Done, false, {1}, 0},
    {"wrong_sequence_number", [] { return concat({record(1), record(2, kSeq + 1), record(3)}); },
     ReplyStep::Failed, false, {1}, EPROTO},
    {"wrong_port", [] { return concat({record(1, kSeq, kPort + 1), record(2)}); }, ReplyStep::Failed, false, {},
     EPROTO},
    {"dump_interrupted_on_a_record",
     [] { return concat({record(1), record(2, kSeq, kPort, NLM_F_MULTI | NLM_F_DUMP_INTR), doneMessage(kSeq, kPort, 0)}); },
     ReplyStep::Done, true, {1, 2}, 0},
    {"dump_interrupted_on_done",
     [] { return concat({record(1), doneMessage(kSeq, kPort, 0, true, NLM_F_MULTI | NLM_F_DUMP_INTR)}); },
     ReplyStep::Done, true, {1}, 0},
    {"dump_interrupted_before_more", [] { return concat({record(1, kSeq, kPort, NLM_F_MULTI | NLM_F_DUMP_INTR)}); },
     ReplyStep::More, true, {1}, 0},
    {"error_mid_buffer", [] { return concat({record(1), errorMessage(kSeq, kPort, -EBUSY), record(2)}); },
     ReplyStep::Failed, false, {1}, EBUSY},
    {"acknowledgement_skipped", [] { return concat({record(1), errorMessage(kSeq, kPort, 0), record(2)}); },
     ReplyStep::More, false, {1, 2}, 0},
    {"truncated_error_message", [] { return concat({record(1), errorMessage(kSeq, kPort, -EINVAL, true)}); },
     ReplyStep::Failed, false, {1}, EPROTO},
    {"done_with_error_mid_buffer",
     [] { return concat({record(1), doneMessage(kSeq, kPort, -EMSGSIZE), record(2), doneMessage(kSeq, kPort, 0)}); },
     ReplyStep::Failed, false, {1}, EMSGSIZE},
    {"overrun", [] { return concat({record(1), MessageBuilder(NLMSG_OVERRUN, kSeq, kPort).bytes()}); },
     ReplyStep::Failed, false, {1}, ENOBUFS},
    {"noop_skipped", [] { return concat({MessageBuilder(NLMSG_NOOP, kSeq, kPort).bytes(), record(1)}); },
     ReplyStep::More, false, {1}, 0},
    {"other_types_not_taken",
     [] {
         // The route record in the middle has the right sequence and port but not the requested
         // type, so it is passed over and tag 3 behind it is still taken.
         return concat({record(1), record(2, kSeq, kPort, NLM_F_MULTI, RTM_NEWROUTE), record(3),
                        doneMessage(kSeq, kPort, 0)});
     },
     ReplyStep::Done, false, {1, 3}, 0},
    {"trailing_partial_header",
     [] {
         ByteVector buffer = concat({record(1)});
         // Six bytes cannot hold a 16-byte header, so the rest is an error and not something to
         // ignore or to wait for.
         buffer.insert(buffer.end(), {40, 0, 0, 0, 3, 0});
         return buffer;
     },
     ReplyStep::Failed, false, {1}, EPROTO},
    {"message_claiming_more_than_the_buffer",
     [] { return concat({record(1), MessageBuilder(RTM_NEWNEIGH, kSeq, kPort).claimLength(512).bytes()}); },
     ReplyStep::Failed, false, {1}, EPROTO},
    {"message_shorter_than_its_header",
     [] { return concat({record(1), MessageBuilder(RTM_NEWNEIGH, kSeq, kPort).claimLength(8).bytes()}); },
     ReplyStep::Failed, false, {1}, EPROTO},
    {"unpadded_last_message",
     [] {
         ByteVector buffer = concat({record(1)});
         const ByteVector last = record(2);  // 17 bytes, no padding after it
         // Appended directly, so the buffer ends after byte 17 of the last message. Rounding its
         // length up to 20 must not make it look longer than the buffer.
         buffer.insert(buffer.end(), last.begin(), last.end());
         return buffer;
     },
     ReplyStep::More, false, {1, 2}, 0},
    {"sink_failure_ends_the_reply", [] { return concat({record(1), record(0xee), record(2)}); }, ReplyStep::Failed,
     false, {1}, EPROTO},
};

INSTANTIATE_TEST_SUITE_P(Crafted, DumpReplyTest, ::testing::ValuesIn(kReplyCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform::iphlpapi
