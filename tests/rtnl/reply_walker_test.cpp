// The per-buffer half of the receive loop against crafted reply buffers, for dumps and for gets.
#include "platform/rtnl/reply_walker.h"
#include "tests/rtnl/netlink_bytes.h"

#include <gtest/gtest.h>
#include <linux/rtnetlink.h>

#include <cerrno>
#include <climits>
#include <functional>
#include <optional>
#include <vector>

namespace platform::rtnl {
namespace {

using qntest::ByteVector;
using qntest::concat;
using qntest::doneMessage;
using qntest::errorMessage;
using qntest::ExactBuffer;
using qntest::fromHex;
using qntest::MessageBuilder;

// Rows build their mismatches by arithmetic on these two, such as kSeq + 1, so both must stay
// nonzero and away from the ends of the range. The notification test also relies on them differing
// from its expectation of 0 and 0.
constexpr std::uint32_t kSeq = 4711;
constexpr std::uint32_t kPort = 3210;

// Record messages carry a tag byte so that the test can tell which ones reached the sink.
ByteVector record(std::uint8_t tag, std::uint32_t seq = kSeq, std::uint32_t port = kPort,
                  std::uint16_t flags = NLM_F_MULTI, std::uint16_t type = RTM_NEWNEIGH)
{
    // The tag directly follows the 16-byte header, so a record is 17 bytes long and the sink finds
    // the tag at offset NLMSG_HDRLEN.
    return MessageBuilder(type, seq, port, flags).raw(&tag, 1).bytes();
}

// Stands in for the consumer of the records: it keeps the tags in order of arrival, so comparing
// the list checks which messages were handed over, their order and that none came twice.
class RecordingSink final : public MessageSink {
public:
    void restart() override { tags.clear(); }
    std::optional<NetlinkError> take(Bytes message) override
    {
        // A message with nothing after its header counts as tag 0 instead of being read past its
        // end.
        const std::uint8_t tag = message.size() > NLMSG_HDRLEN ? message[NLMSG_HDRLEN] : 0;
        // The refusal comes before the push, so a refused record never shows up in tags.
        if (tag == failOn)
            return NetlinkError{NetlinkFailure::Reply, EPROTO, "sink refused"};
        tags.push_back(tag);
        return std::nullopt;
    }
    std::vector<std::uint8_t> tags;
    // Records tagged 0xff are refused unless a test sets another value, so tags meant to be taken
    // must avoid it.
    std::uint8_t failOn = 0xff;
};

struct ReplyCase {
    const char* name;
    // A function rather than the bytes, so each buffer is built when its test runs and not while
    // the table is initialised.
    std::function<ByteVector()> buffer;
    ReplyStep step;
    // Independent of step: an interrupted dump still delivers its records and may end in Done or
    // More.
    bool interrupted;
    std::vector<std::uint8_t> taken;
    // Rows that do not fail put 0 here, and it is not compared for them.
    int err;          // of the error when step is Failed
    // Kept last with a default so that only the rows for gets have to spell it out.
    bool dump = true;  // false: a get
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// instead of a dump of the object's bytes.
void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.name; }

class ReplyWalkerTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyWalkerTest, ProcessesTheBuffer)
{
    const ReplyCase& c = GetParam();
    const ExactBuffer buffer(c.buffer());
    RecordingSink sink;
    // Only the row sink_failure_ends_the_reply uses tag 0xee. Its records 1, 0xee, 2 must leave
    // {1}: the refusal stops the walk before record 2.
    sink.failOn = 0xee;
    const BufferOutcome outcome = processReplyBuffer(buffer.span(), {kSeq, kPort, RTM_NEWNEIGH, c.dump}, sink);

    EXPECT_EQ(outcome.step, c.step);
    EXPECT_EQ(outcome.interrupted, c.interrupted);
    EXPECT_EQ(sink.tags, c.taken);
    // Compares in both directions, so a failure without an error and an error alongside Done or
    // More are both caught.
    ASSERT_EQ(outcome.error.has_value(), c.step == ReplyStep::Failed);
    if (outcome.error) {
        EXPECT_EQ(outcome.error->err, c.err);
        EXPECT_EQ(outcome.error->failure, NetlinkFailure::Reply);
        EXPECT_FALSE(outcome.error->what.empty());
    }
}

// Each row gives name, buffer, step, interrupted, tags taken, errno and, for a get, false. In
// error_mid_buffer, record 1 is taken, the -EBUSY message turns the step into Failed with EBUSY,
// and record 2 is never reached, hence {1}. Records taken before a failure stay with the sink; the
// walk does not undo them.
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
         // Record 2 has the right sequence and port and differs only in type, so it is passed over
         // without failing the reply, and record 3 after it is still taken.
         return concat({record(1), record(2, kSeq, kPort, NLM_F_MULTI, RTM_NEWROUTE), record(3),
                        doneMessage(kSeq, kPort, 0)});
     },
     ReplyStep::Done, false, {1, 3}, 0},
    {"trailing_partial_header",
     [] {
         // Six bytes are left after the record, fewer than a 16-byte header. Such a remainder must
         // fail with EPROTO and not pass for the end of the buffer.
         ByteVector buffer = concat({record(1)});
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
         // The second record is appended by hand to keep concat from padding it. The first takes
         // 17 bytes padded to 20, so the buffer ends at 37, while the aligned step past the last
         // record leads to 40. The walker has to accept that as the end and not as an overrun of
         // the buffer.
         ByteVector buffer = concat({record(1)});
         const ByteVector last = record(2);  // 17 bytes, no padding after it
         buffer.insert(buffer.end(), last.begin(), last.end());
         return buffer;
     },
     ReplyStep::More, false, {1, 2}, 0},
    {"sink_failure_ends_the_reply", [] { return concat({record(1), record(0xee), record(2)}); }, ReplyStep::Failed,
     false, {1}, EPROTO},
    // A get's reply is one record, not marked as part of a multi-part message.
    {"get_ends_at_its_record", [] { return concat({record(1, kSeq, kPort, 0)}); }, ReplyStep::Done, false, {1}, 0,
     false},
    {"get_takes_no_second_record", [] { return concat({record(1, kSeq, kPort, 0), record(2, kSeq, kPort, 0)}); },
     ReplyStep::Done, false, {1}, 0, false},
    {"get_passes_over_other_types",
     [] { return concat({record(1, kSeq, kPort, 0, RTM_NEWROUTE), record(2, kSeq, kPort, 0)}); }, ReplyStep::Done,
     false, {2}, 0, false},
    {"get_ends_at_an_acknowledgement", [] { return concat({errorMessage(kSeq, kPort, 0), record(1)}); },
     ReplyStep::Done, false, {}, 0, false},
    {"get_refused", [] { return concat({errorMessage(kSeq, kPort, -ENOENT)}); }, ReplyStep::Failed, false, {},
     ENOENT, false},
    {"get_of_another_sequence", [] { return concat({record(1, kSeq - 1, kPort, 0)}); }, ReplyStep::Failed, false, {},
     EPROTO, false},
    {"get_with_nothing_yet", [] { return ByteVector{}; }, ReplyStep::More, false, {}, 0, false},
};

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Crafted, ReplyWalkerTest, ::testing::ValuesIn(kReplyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Notifications: any sequence and port (those of the request that caused them, or none), the
// removals too, and no end; an overrun still fails.
TEST(ReplyWalkerTest, NotificationsAreTakenWhateverTheirSequenceAndPort)
{
    // The fourth field is true because a get would end at the first record. The fifth names a
    // second type to take besides RTM_NEWNEIGH.
    const ReplyExpectation notifications{0, 0, RTM_NEWNEIGH, true, RTM_DELNEIGH};
    RecordingSink sink;
    // The four messages carry sequences 0, kSeq, 9 and 12, and none may fail the walk. Tag 3 is
    // left out for its type alone.
    const ExactBuffer buffer(concat({record(1, 0, 0, 0), record(2, kSeq, kPort, 0, RTM_DELNEIGH),
                                     record(3, 9, 77, 0, RTM_NEWROUTE), record(4, 12, 0, 0)}));
    const BufferOutcome outcome = processReplyBuffer(buffer.span(), notifications, sink);
    EXPECT_EQ(outcome.step, ReplyStep::More);
    EXPECT_EQ(sink.tags, (std::vector<std::uint8_t>{1, 2, 4}));

    // Sequence and port are 0 here too, so the failure can only come from the overrun message
    // itself.
    const ExactBuffer overrun(concat({record(5, 0, 0, 0), MessageBuilder(NLMSG_OVERRUN, 0, 0).bytes()}));
    const BufferOutcome lost = processReplyBuffer(overrun.span(), notifications, sink);
    EXPECT_EQ(lost.step, ReplyStep::Failed);
    ASSERT_TRUE(lost.error.has_value());
    EXPECT_EQ(lost.error->err, ENOBUFS);

    // A removal is nothing to a dump that does not name it.
    RecordingSink dumpSink;
    // Record 7 matches the request's sequence and port, so what keeps it from the sink is that the
    // expectation below leaves out the fifth field.
    const ExactBuffer dump(concat({record(6), record(7, kSeq, kPort, NLM_F_MULTI, RTM_DELNEIGH)}));
    EXPECT_EQ(processReplyBuffer(dump.span(), {kSeq, kPort, RTM_NEWNEIGH, true}, dumpSink).step, ReplyStep::More);
    EXPECT_EQ(dumpSink.tags, (std::vector<std::uint8_t>{6}));
}

// Every int the kernel could put in an error or done message, INT_MIN (whose negation
// overflows) and values that are no negated errno included.
struct ErrorValueCase {
    // -4095 is the last value reported as its own errno, here 4095. From -4096 down to INT_MIN the
    // result is EPROTO instead.
    int value;
    ReplyStep errorStep;  // in NLMSG_ERROR
    // Differs from errorStep for positive values: EPERM or INT_MAX fails an error message with
    // EPROTO but lets a done message end the dump normally.
    ReplyStep doneStep;   // in NLMSG_DONE
    // Shared by both tests, and each reads it only where its own step is Failed.
    int err;              // of the failure, where there is one
};

void PrintTo(const ErrorValueCase& c, std::ostream* out) { *out << c.value; }

class ErrorValueTest : public ::testing::TestWithParam<ErrorValueCase> {};

TEST_P(ErrorValueTest, InErrorMessage)
{
    const ErrorValueCase& c = GetParam();
    for (const bool dump : {true, false}) {
        const ExactBuffer buffer(errorMessage(kSeq, kPort, c.value));
        RecordingSink sink;
        const BufferOutcome outcome = processReplyBuffer(buffer.span(), {kSeq, kPort, RTM_NEWNEIGH, dump}, sink);
        // Only the value 0 has Done in errorStep, so only it changes with the mode: More for the
        // dump, Done for the get. A row such as -EPERM expects Failed in both.
        const ReplyStep expected = c.errorStep == ReplyStep::Done && dump ? ReplyStep::More : c.errorStep;
        EXPECT_EQ(outcome.step, expected) << (dump ? "dump" : "get");
        // A failed assertion leaves the whole test, so a mismatch for the dump means the get is
        // not tried.
        ASSERT_EQ(outcome.error.has_value(), expected == ReplyStep::Failed);
        if (outcome.error) {
            EXPECT_EQ(outcome.error->err, c.err);
        }
    }
}

TEST_P(ErrorValueTest, InDoneMessage)
{
    const ErrorValueCase& c = GetParam();
    // The leading record shows that what came before the done message is kept, even when that
    // message carries an error.
    const ExactBuffer buffer(concat({record(1), doneMessage(kSeq, kPort, c.value)}));
    RecordingSink sink;
    // The fourth field is left to its default, which has to mean a dump: a get would end at record
    // 1 and never reach the done message.
    const BufferOutcome outcome = processReplyBuffer(buffer.span(), {kSeq, kPort, RTM_NEWNEIGH}, sink);
    EXPECT_EQ(outcome.step, c.doneStep);
    EXPECT_EQ(sink.tags, std::vector<std::uint8_t>{1});
    ASSERT_EQ(outcome.error.has_value(), c.doneStep == ReplyStep::Failed);
    if (outcome.error) {
        EXPECT_EQ(outcome.error->err, c.err);
    }
}

// An acknowledgement ends a get and is passed over in a dump (the test maps Done to More there).
INSTANTIATE_TEST_SUITE_P(
    Values, ErrorValueTest,
    ::testing::Values(ErrorValueCase{0, ReplyStep::Done, ReplyStep::Done, 0},
                      ErrorValueCase{-EPERM, ReplyStep::Failed, ReplyStep::Failed, EPERM},
                      ErrorValueCase{-4095, ReplyStep::Failed, ReplyStep::Failed, 4095},
                      ErrorValueCase{-4096, ReplyStep::Failed, ReplyStep::Failed, EPROTO},
                      ErrorValueCase{INT_MIN, ReplyStep::Failed, ReplyStep::Failed, EPROTO},
                      ErrorValueCase{INT_MIN + 1, ReplyStep::Failed, ReplyStep::Failed, EPROTO},
                      ErrorValueCase{EPERM, ReplyStep::Failed, ReplyStep::Done, EPROTO},
                      ErrorValueCase{INT_MAX, ReplyStep::Failed, ReplyStep::Done, EPROTO}));

// Uses literal message bytes instead of the message builders, so it does not depend on how
// errorMessage lays out its fields.
TEST(ReplyWalkerTest, ErrorOfIntMinFromTheWire)
{
    // NLMSG_ERROR, sequence 1, port 0, error 0x80000000, echoing an RTM_GETNEIGH dump request.
    const ExactBuffer buffer(fromHex("240000000200000001000000000000000000008014000000120001030100000000000000"));
    RecordingSink sink;
    // Sequence 1 and port 0 agree with the message. A mismatch would fail with EPROTO as well and
    // hide how the error value is handled.
    const BufferOutcome outcome = processReplyBuffer(buffer.span(), {1, 0, RTM_NEWNEIGH}, sink);
    EXPECT_EQ(outcome.step, ReplyStep::Failed);
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(outcome.error->failure, NetlinkFailure::Reply);
    EXPECT_EQ(outcome.error->err, EPROTO);
    EXPECT_TRUE(sink.tags.empty());
}

}  // namespace
}  // namespace platform::rtnl
