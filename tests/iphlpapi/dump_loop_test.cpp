// The dump loop over a scripted transport: re-dumps, receive failures, strangers' datagrams.
#include "platform/iphlpapi/dump_loop.h"
#include "tests/iphlpapi/netlink_bytes.h"

#include <gtest/gtest.h>
#include <linux/rtnetlink.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace platform::iphlpapi {
namespace {

using qn_test::ByteVector;
using qn_test::concat;
using qn_test::doneMessage;
using qn_test::errorMessage;
using qn_test::MessageBuilder;

// Runs runDump against a transport that plays back a script instead of a socket. Each request
// makes sendRequest build the reply for that sequence number and queue its steps; receive then
// hands them out one by one, and accepted messages leave their tag byte in a TagSink. Replies are
// functions because a message must echo a sequence number that is known only once the request is
// sent. The table checks the outcome, the number of requests and the tags left after the last
// attempt.
constexpr std::uint32_t kPort = 777;

// One scripted receive: bytes, or a failure.
struct Step {
    ByteVector bytes;
    int err = 0;  // non-zero: the receive fails with it
    // Set by the script alone; a short receive buffer does not set it.
    bool truncated = false;
    // Zero is the kernel's netlink port id, so a step comes from the kernel unless it says
    // otherwise.
    std::uint32_t sender = 0;
    bool closed = false;  // zero bytes
};

using Reply = std::function<std::vector<Step>(std::uint32_t sequence)>;

class ScriptedTransport final : public DumpTransport {
public:
    std::uint32_t portId() const override { return kPort; }
    // The sequence is recorded before the failure check, so a failed send still counts as a
    // request.
    std::optional<NetlinkError> sendRequest(DumpKind, std::uint32_t sequence) override
    {
        sequences.push_back(sequence);
        if (sendFailure)
            return sendFailure;
        // The n-th request takes the n-th reply, and later ones reuse the last: with two replies,
        // requests 1, 2, 3 use entries 0, 1, 1. At least one reply is needed; with none the index
        // wraps and at() throws.
        const Reply& reply = replies.at(std::min(sequences.size(), replies.size()) - 1);
        for (Step& step : reply(sequence))
            pending.push_back(std::move(step));
        return std::nullopt;
    }
    Datagram receive(std::span<std::uint8_t> buffer) override
    {
        Datagram datagram;
        // A receive too many fails the test but returns an error, so the loop under test can end
        // instead of waiting.
        if (pending.empty()) {
            ADD_FAILURE() << "receive with nothing left to receive";
            datagram.size = -1;
            datagram.err = EAGAIN;
            return datagram;
        }
        const Step step = pending.front();
        pending.pop_front();
        if (step.err != 0) {
            datagram.size = -1;
            datagram.err = step.err;
            return datagram;
        }
        const std::size_t copied = std::min(step.bytes.size(), buffer.size());
        // An empty vector may have a null data pointer, which memcpy must not get even for zero
        // bytes.
        if (copied > 0)
            std::memcpy(buffer.data(), step.bytes.data(), copied);
        // Reports the full length of the step even if less was copied, as a netlink receive with
        // MSG_TRUNC does.
        datagram.size = step.closed ? 0 : static_cast<long>(step.bytes.size());
        datagram.truncated = step.truncated;
        datagram.senderPort = step.sender;
        return datagram;
    }

    std::vector<Reply> replies;  // per request; the last one repeats
    std::optional<NetlinkError> sendFailure;
    std::vector<std::uint32_t> sequences;
    std::deque<Step> pending;
};

class TagSink final : public MessageSink {
public:
    // Dropping the tags means that records of an interrupted attempt cannot mix with those of the
    // next one.
    void restart() override
    {
        ++restarts;
        tags.clear();
    }
    std::optional<NetlinkError> take(Bytes message) override
    {
        // Relies on at least one payload byte after the header, which record() provides.
        tags.push_back(message[NLMSG_HDRLEN]);
        return std::nullopt;
    }
    std::vector<std::uint8_t> tags;
    int restarts = 0;
};

ByteVector record(std::uint32_t sequence, std::uint8_t tag, std::uint16_t flags = NLM_F_MULTI)
{
    return MessageBuilder(RTM_NEWNEIGH, sequence, kPort, flags).raw(&tag, 1).bytes();
}

// Packs all records and the closing message into one datagram. The tags are captured by value
// because the reply runs long after this call has returned.
Reply clean(std::vector<std::uint8_t> tags)
{
    return [tags](std::uint32_t seq) {
        ByteVector bytes;
        for (std::uint8_t tag : tags)
            bytes = concat({bytes, record(seq, tag)});
        return std::vector<Step>{{concat({bytes, doneMessage(seq, kPort, 0)})}};
    };
}

// The interrupt flag sits on the record while the end arrives in a second datagram, so the loop
// has to remember the flag between receives and still read to the end before asking again.
Reply interrupted(std::uint8_t tag)
{
    return [tag](std::uint32_t seq) {
        return std::vector<Step>{{record(seq, tag, NLM_F_MULTI | NLM_F_DUMP_INTR)}, {doneMessage(seq, kPort, 0)}};
    };
}

Reply steps(std::function<std::vector<Step>(std::uint32_t)> make) { return make; }

struct LoopCase {
    const char* name;
    std::vector<Reply> replies;
    std::optional<NetlinkFailure> failure;
    // Compared only when a failure is expected.
    int err;
    std::size_t requests;
    std::vector<std::uint8_t> tags;
};

void PrintTo(const LoopCase& c, std::ostream* out) { *out << c.name; }

class DumpLoopTest : public ::testing::TestWithParam<LoopCase> {};

TEST_P(DumpLoopTest, RunsTheDump)
{
    const LoopCase& c = GetParam();
    ScriptedTransport transport;
    transport.replies = c.replies;
    TagSink sink;
    std::vector<std::uint8_t> buffer(4096);
    // Passed by reference and advanced before each request: starting at 100, two requests use 101
    // and 102 and leave 102 behind.
    std::uint32_t sequence = 100;
    const auto error = runDump(transport, DumpKind::Neighbours, sink, buffer, sequence);

    // Has to stop the test on a mismatch, since the block below dereferences both optionals.
    ASSERT_EQ(error.has_value(), c.failure.has_value()) << (error ? describe(*error) : "no error");
    if (error) {
        EXPECT_EQ(error->failure, *c.failure);
        EXPECT_EQ(error->err, c.err) << describe(*error);
    }
    EXPECT_EQ(transport.sequences.size(), c.requests);
    for (std::size_t i = 0; i < transport.sequences.size(); ++i)
        EXPECT_EQ(transport.sequences[i], 101 + i) << "each request has a sequence of its own";
    EXPECT_EQ(sequence, 100 + c.requests);
    EXPECT_EQ(sink.tags, c.tags);
    // The sink is restarted for the first request too, not just for repeats.
    EXPECT_EQ(sink.restarts, static_cast<int>(c.requests));
    // Steps may be left over only after an error; on success a leftover would be read as part of
    // the next dump's reply.
    EXPECT_TRUE(transport.pending.empty() || error) << "the reply is read to its end";
}

// Four interrupted attempts and a clean fifth succeed with tag 6 alone. If all are interrupted,
// the loop gives up after kDumpAttempts requests with EAGAIN, and the last attempt's tag stays in
// the sink, so its content counts only on success.
const LoopCase kLoopCases[] = {
    {"one_clean_dump", {clean({1, 2, 3})}, std::nullopt, 0, 1, {1, 2, 3}},
    {"reply_over_several_datagrams",
     {steps([](std::uint32_t seq) {
         return std::vector<Step>{{concat({record(seq, 1), record(seq, 2)})}, {record(seq, 3)},
                                  {doneMessage(seq, kPort, 0)}};
     })},
     std::nullopt, 0, 1, {1, 2, 3}},
    {"interrupted_once_is_dumped_again", {interrupted(9), clean({4, 5})}, std::nullopt, 0, 2, {4, 5}},
    {"interrupted_four_times_then_clean", {interrupted(9), interrupted(9), interrupted(9), interrupted(9), clean({6})},
     std::nullopt, 0, 5, {6}},
    {"interrupted_every_time_is_busy", {interrupted(9)}, NetlinkFailure::Busy, EAGAIN,
     static_cast<std::size_t>(kDumpAttempts), {9}},
    {"eintr_repeats_the_receive",
     {steps([](std::uint32_t seq) {
         // An interrupted receive is repeated without a new request, hence one request in total.
         return std::vector<Step>{{{}, EINTR}, {record(seq, 1)}, {{}, EINTR}, {doneMessage(seq, kPort, 0)}};
     })},
     std::nullopt, 0, 1, {1}},
    {"receive_failure",
     {steps([](std::uint32_t seq) { return std::vector<Step>{{record(seq, 1)}, {{}, ENOBUFS}}; })},
     NetlinkFailure::Io, ENOBUFS, 1, {1}},
    {"truncated_datagram",
     {steps([](std::uint32_t seq) {
         // The bytes hold a complete record, yet none is taken: a truncated datagram is refused as
         // a whole.
         Step step{record(seq, 1)};
         step.truncated = true;
         return std::vector<Step>{step};
     })},
     NetlinkFailure::Io, EMSGSIZE, 1, {}},
    {"closed_socket",
     {steps([](std::uint32_t) {
         Step step;
         step.closed = true;
         return std::vector<Step>{step};
     })},
     NetlinkFailure::Io, EPIPE, 1, {}},
    {"datagram_from_another_sender_ignored",
     {steps([](std::uint32_t seq) {
         // The stranger's datagram has the right sequence and port and even a closing message, so
         // only the sender check keeps tag 7 out and stops the dump from ending early.
         Step stranger{concat({record(seq, 7), doneMessage(seq, kPort, 0)})};
         stranger.sender = 4242;
         return std::vector<Step>{stranger, {concat({record(seq, 1), doneMessage(seq, kPort, 0)})}};
     })},
     std::nullopt, 0, 1, {1}},
    {"kernel_refuses",
     {steps([](std::uint32_t seq) { return std::vector<Step>{{errorMessage(seq, kPort, -EPERM)}}; })},
     NetlinkFailure::Reply, EPERM, 1, {}},
    {"stale_sequence_fails",
     {steps([](std::uint32_t seq) { return std::vector<Step>{{concat({record(seq - 1, 1), doneMessage(seq, kPort, 0)})}}; })},
     NetlinkFailure::Reply, EPROTO, 1, {}},
};

INSTANTIATE_TEST_SUITE_P(Scripted, DumpLoopTest, ::testing::ValuesIn(kLoopCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DumpLoopTest, SendFailureEndsBeforeAnyReceive)
{
    ScriptedTransport transport;
    transport.replies = {clean({1})};
    // With this set the transport queues nothing, so any receive would fail the test through the
    // empty-queue branch.
    transport.sendFailure = NetlinkError{NetlinkFailure::Io, ENOBUFS, "cannot send netlink dump request"};
    TagSink sink;
    std::vector<std::uint8_t> buffer(4096);
    std::uint32_t sequence = 0;
    const auto error = runDump(transport, DumpKind::Links, sink, buffer, sequence);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(toStatus(*error), ERROR_NETLINK_IO);
    EXPECT_EQ(describe(*error), "cannot send netlink dump request: No buffer space available");
    // A failed send is not tried again.
    EXPECT_EQ(transport.sequences.size(), 1u);
    EXPECT_TRUE(sink.tags.empty());
}

}  // namespace
}  // namespace platform::iphlpapi
