// The receive loop over a scripted transport: re-dumps, gets, receive failures, buffer growth, strangers' datagrams.
#include "platform/rtnl/read_ahead.h"
#include "platform/rtnl/receive_loop.h"
#include "tests/rtnl/netlink_bytes.h"

#include <gtest/gtest.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <climits>
#include <cstring>
#include <deque>
#include <utility>
#include <functional>
#include <optional>
#include <vector>

namespace platform::rtnl {
namespace {

using qntest::ByteVector;
using qntest::concat;
using qntest::doneMessage;
using qntest::errorMessage;
using qntest::MessageBuilder;

// Runs requests through runRequest with scripted replies in place of a socket, and checks what
// reaches the sink, what is sent again and which error comes back. send() passes the request's
// sequence number to the Reply whose turn it is and queues the datagrams it makes, which peek()
// and receive() then serve in order. TagSink keeps one byte of each message and forgets them on a
// restart. The table of dumps runs twice, directly and through ReadAheadTransport, whose reader
// thread takes later datagrams. Further tests cover buffer growth, gets and the stopping of a
// reader.
constexpr std::uint32_t kPort = 777;

// One scripted datagram, or a failure of the receive (or of the peek before it).
struct Step {
    ByteVector bytes;
    int err = 0;  // non-zero: the receive fails with it
    bool truncated = false;
    // 0 is the kernel's port; the loop has to ignore a datagram from any other.
    std::uint32_t sender = 0;
    bool closed = false;  // zero bytes
    int peekErr = 0;      // non-zero: the peek fails with it, once
};

using Reply = std::function<std::vector<Step>(std::uint32_t sequence)>;

// Running past the script is a test failure with EAGAIN and not a wait, so a loop that asks for
// too much fails instead of hanging.
class ScriptedTransport final : public Transport {
public:
    std::uint32_t portId() const override { return kPort; }
    std::optional<NetlinkError> send(std::span<const std::uint8_t> message) override
    {
        const auto header = readMessageHeader(message);
        if (!header) {
            ADD_FAILURE() << "request is not a netlink message";
            return NetlinkError{NetlinkFailure::Io, EINVAL, "bad request"};
        }
        EXPECT_EQ(header->nlmsg_len, message.size());
        // Recorded before sendFailure is looked at, so a send that fails still counts as one
        // request tried.
        sequences.push_back(header->nlmsg_seq);
        types.push_back(header->nlmsg_type);
        if (sendFailure)
            return sendFailure;
        // Request n gets reply n, and later ones get the last: with a single reply, the third
        // request takes min(3, 1) - 1 = 0. With no replies the subtraction wraps around and at()
        // throws.
        const Reply& reply = replies.at(std::min(sequences.size(), replies.size()) - 1);
        for (Step& step : reply(header->nlmsg_seq))
            pending.push_back(std::move(step));
        return std::nullopt;
    }
    Datagram peek() override
    {
        Datagram datagram;
        ++peeks;
        if (pending.empty()) {
            ADD_FAILURE() << "peek with nothing left to receive";
            datagram.size = -1;
            datagram.err = EAGAIN;
            return datagram;
        }
        Step& step = pending.front();
        if (step.peekErr != 0) {
            datagram.size = -1;
            // Clears the error as it is reported. The step stays in the queue, so the next peek
            // gives its size.
            datagram.err = std::exchange(step.peekErr, 0);
            return datagram;
        }
        // Gives the datagram's full size, which lets the caller grow its buffer first. A step that
        // has only err set peeks as size 0 and fails in the receive that follows.
        datagram.size = step.closed ? 0 : static_cast<long>(step.bytes.size());
        return datagram;
    }
    Datagram receive(std::span<std::uint8_t> buffer) override
    {
        Datagram datagram;
        if (pending.empty()) {
            ADD_FAILURE() << "receive with nothing left to receive";
            datagram.size = -1;
            datagram.err = EAGAIN;
            return datagram;
        }
        // Taken off the queue before its error is looked at, so a failing receive uses up its step
        // and the next call goes on with the one behind it.
        const Step step = pending.front();
        pending.pop_front();
        offered.push_back(buffer.size());
        // An interrupted call takes nothing.
        if (std::this_thread::get_id() != owner && step.err != EINTR)
            ++receivedElsewhere;
        if (step.err != 0) {
            datagram.size = -1;
            datagram.err = step.err;
            return datagram;
        }
        const std::size_t copied = std::min(step.bytes.size(), buffer.size());
        if (copied > 0)
            std::memcpy(buffer.data(), step.bytes.data(), copied);
        datagram.size = step.closed ? 0 : static_cast<long>(copied);
        // Like a datagram socket, it drops what does not fit: 5000 bytes offered a 4096-byte
        // buffer give size 4096 with truncated set.
        datagram.truncated = step.truncated || copied < step.bytes.size();
        datagram.senderPort = step.sender;
        return datagram;
    }

    std::vector<Reply> replies;  // per request; the last one repeats
    std::optional<NetlinkError> sendFailure;
    std::vector<std::uint32_t> sequences;
    std::vector<std::uint16_t> types;
    std::vector<std::size_t> offered;  // buffer sizes offered to each receive
    int peeks = 0;
    std::deque<Step> pending;
    // The thread that constructs the transport, here the test's own. Receives on another thread
    // count in receivedElsewhere.
    std::thread::id owner = std::this_thread::get_id();
    std::size_t receivedElsewhere = 0;  // datagrams (or failures) taken by another thread: a reader
};

// The threads of this process besides the calling one, by their kernel ids.
std::vector<pid_t> otherThreads()
{
    std::vector<pid_t> threads;
    // Linux keeps one directory per thread here, named by its kernel id. Checks that the result is
    // empty hold only while the test process runs no threads of its own.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        const pid_t tid = static_cast<pid_t>(std::stol(entry.path().filename().string()));
        if (tid != static_cast<pid_t>(::syscall(SYS_gettid)))
            threads.push_back(tid);
    }
    return threads;
}

// Waits up to a deadline for condition; whether it came.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds within = std::chrono::seconds(5))
{
    const auto deadline = std::chrono::steady_clock::now() + within;
    // The condition is tried before the clock is read, so it gets at least one try however short
    // the time allowed.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Whether the thread is blocked in poll (or ppoll), as the kernel reports its current call.
bool waitsInPoll(pid_t tid)
{
    std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long call = -1;
    // The file starts with the call's number while the thread is blocked, but with the word
    // "running" while it runs. The extraction then fails, and the answer is no.
    if (!(file >> call))
        return false;
#ifdef SYS_poll
    // Some architectures, arm64 among them, have no poll call, and the C library uses ppoll there.
    if (call == SYS_poll)
        return true;
#endif
    return call == SYS_ppoll;
}

// Stands in for a real sink. restart() comes before each request's reply, the first included, so
// tags holds only what the last dump delivered.
class TagSink final : public MessageSink {
public:
    void restart() override
    {
        ++restarts;
        tags.clear();
    }
    std::optional<NetlinkError> take(Bytes message) override
    {
        // The first byte after the 16-byte header, where record() puts its tag. A message without
        // a body must not get here.
        tags.push_back(message[NLMSG_HDRLEN]);
        return std::nullopt;
    }
    std::vector<std::uint8_t> tags;
    int restarts = 0;
};

// The one-byte body is no valid ndmsg. That does not matter here, because the loop hands messages
// to the sink without parsing their contents.
ByteVector record(std::uint32_t sequence, std::uint8_t tag, std::uint16_t flags = NLM_F_MULTI)
{
    return MessageBuilder(RTM_NEWNEIGH, sequence, kPort, flags).raw(&tag, 1).bytes();
}

// Puts the records and the end of the dump into a single datagram, so nothing is left for a reader
// to take.
Reply clean(std::vector<std::uint8_t> tags)
{
    return [tags](std::uint32_t seq) {
        ByteVector bytes;
        for (std::uint8_t tag : tags)
            bytes = concat({bytes, record(seq, tag)});
        return std::vector<Step>{{concat({bytes, doneMessage(seq, kPort, 0)})}};
    };
}

// NLM_F_DUMP_INTR says that the table changed during the dump, so the result may be inconsistent.
// The flag is on the record and the end comes in a second datagram without it, so the loop has to
// remember it from one datagram to the next.
Reply interrupted(std::uint8_t tag)
{
    return [tag](std::uint32_t seq) {
        return std::vector<Step>{{record(seq, tag, NLM_F_MULTI | NLM_F_DUMP_INTR)}, {doneMessage(seq, kPort, 0)}};
    };
}

// Gives a lambda the type Reply, so that it can stand in the braces of the table.
Reply steps(std::function<std::vector<Step>(std::uint32_t)> make) { return make; }

struct LoopCase {
    const char* name;
    std::vector<Reply> replies;
    std::optional<NetlinkFailure> failure;
    int err;
    // Requests sent in all, re-dumps included. The checks expect as many restarts of the sink and
    // as many steps of the sequence number.
    std::size_t requests;
    std::vector<std::uint8_t> tags;
    // For example, a reply in three datagrams gives 2, and four interrupted dumps of two datagrams
    // followed by a clean one of one give 4 * 1 + 0 = 4.
    std::size_t readAhead = 0;  // datagrams a reader starting after the first one takes
};

void PrintTo(const LoopCase& c, std::ostream* out) { *out << c.name; }

class ReceiveLoopTest : public ::testing::TestWithParam<LoopCase> {};

// The same cases with the reply read ahead from its second datagram on, the scripted transport
// then answering the reader's thread.
class ReadAheadLoopTest : public ::testing::TestWithParam<LoopCase> {};

void checkLoopCase(const LoopCase& c, bool readAhead)
{
    ScriptedTransport transport;
    transport.replies = c.replies;
    TagSink sink;
    std::vector<std::uint8_t> buffer(4096);
    // runRequest counts up before it sends, so the first request carries 101 and the second 102.
    std::uint32_t sequence = 100;
    std::optional<NetlinkError> error;
    std::size_t readByThread = 0;
    if (readAhead) {
        // The reader waits on the descriptor before each receive: one that is always readable.
        const int readable = ::eventfd(1, EFD_CLOEXEC);
        ASSERT_GE(readable, 0);
        {
            // This scope ends the wrapper before receivedElsewhere is read. The check for leftover
            // threads stands inside it, so it sees the reader finish by itself and not because the
            // destructor stopped it.
            ReadAheadTransport ahead(transport, readable, 1);
            error = runRequest(ahead, Request::neighbours(AF_INET), sink, buffer, sequence);
            // The reader stops by itself at the reply's last datagram, never asking for more.
            EXPECT_TRUE(eventually([] { return otherThreads().empty(); })) << "the reader is still running";
        }
        readByThread = transport.receivedElsewhere;
        ::close(readable);
    } else {
        error = runRequest(transport, Request::neighbours(AF_INET), sink, buffer, sequence);
    }

    // An ASSERT, because the branch below dereferences both the error and the expected failure.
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
    EXPECT_EQ(sink.restarts, static_cast<int>(c.requests));
    // After an error the rest of the script may stay unread; after a success nothing may.
    EXPECT_TRUE(transport.pending.empty() || error) << "the reply is read to its end";
    for (const std::uint16_t type : transport.types)
        EXPECT_EQ(type, RTM_GETNEIGH);
    EXPECT_EQ(readByThread, readAhead ? c.readAhead : 0u) << "datagrams the reader took";
}

TEST_P(ReceiveLoopTest, RunsTheDump)
{
    checkLoopCase(GetParam(), false);
}

TEST_P(ReadAheadLoopTest, RunsTheDump)
{
    checkLoopCase(GetParam(), true);
}

// tags is what the sink holds at the end, so a re-dump hides the tags of the dump before it.
// interrupted_every_time_is_busy has one reply, which repeats until kDumpAttempts requests have
// been made; the last dump's tag stays, but the result is Busy. Rows that leave out the last
// number expect no datagram to be taken by a reader.
const LoopCase kLoopCases[] = {
    {"one_clean_dump", {clean({1, 2, 3})}, std::nullopt, 0, 1, {1, 2, 3}},
    {"reply_over_several_datagrams",
     {steps([](std::uint32_t seq) {
         return std::vector<Step>{{concat({record(seq, 1), record(seq, 2)})}, {record(seq, 3)},
                                  {doneMessage(seq, kPort, 0)}};
     })},
     std::nullopt, 0, 1, {1, 2, 3}, 2},
    {"long_reply_beyond_the_queue",
     {steps([](std::uint32_t seq) {
         // Thirteen datagrams, twelve records and the end. The caller takes the first, which
         // leaves twelve for the reader.
         std::vector<Step> datagrams;
         for (std::uint8_t tag = 1; tag <= 12; ++tag)
             datagrams.push_back({record(seq, tag)});
         datagrams.push_back({doneMessage(seq, kPort, 0)});
         return datagrams;
     })},
     std::nullopt, 0, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 12},
    {"interrupted_once_is_dumped_again", {interrupted(9), clean({4, 5})}, std::nullopt, 0, 2, {4, 5}, 1},
    {"interrupted_four_times_then_clean", {interrupted(9), interrupted(9), interrupted(9), interrupted(9), clean({6})},
     std::nullopt, 0, 5, {6}, 4},
    {"interrupted_every_time_is_busy", {interrupted(9)}, NetlinkFailure::Busy, EAGAIN,
     static_cast<std::size_t>(kDumpAttempts), {9}, static_cast<std::size_t>(kDumpAttempts)},
    {"eintr_repeats_the_receive",
     {steps([](std::uint32_t seq) {
         // The receive is repeated without a new request. One interruption falls on the caller and
         // one on the reader, and neither counts as a datagram, so the reader is left with just
         // the end.
         return std::vector<Step>{{{}, EINTR}, {record(seq, 1)}, {{}, EINTR}, {doneMessage(seq, kPort, 0)}};
     })},
     std::nullopt, 0, 1, {1}, 1},
    {"receive_failure",
     {steps([](std::uint32_t seq) { return std::vector<Step>{{record(seq, 1)}, {{}, ENOBUFS}}; })},
     NetlinkFailure::Io, ENOBUFS, 1, {1}, 1},
    // An acknowledgement ends a get but is nothing in a dump: a reader that stopped at it leaves
    // the rest to the socket.
    {"acknowledgement_inside_a_dump",
     {steps([](std::uint32_t seq) {
         return std::vector<Step>{{record(seq, 1)}, {errorMessage(seq, kPort, 0)}, {record(seq, 2)},
                                  {doneMessage(seq, kPort, 0)}};
     })},
     std::nullopt, 0, 1, {1, 2}, 2},
    {"stranger_in_the_middle_of_a_reply",
     {steps([](std::uint32_t seq) {
         // A complete reply with the right sequence number and port; only the sender gives it
         // away. If it were accepted, tag 7 would appear and the dump would end before tag 2. The
         // reader takes this datagram as well, hence the 3.
         Step stranger{concat({record(seq, 7), doneMessage(seq, kPort, 0)})};
         stranger.sender = 4242;
         return std::vector<Step>{{record(seq, 1)}, stranger, {record(seq, 2)}, {doneMessage(seq, kPort, 0)}};
     })},
     std::nullopt, 0, 1, {1, 2}, 3},
    {"truncated_datagram",
     {steps([](std::uint32_t seq) {
         Step step{record(seq, 1)};
         // The bytes are a whole record, but the flag says that something was lost, so nothing of
         // the datagram may reach the sink.
         step.truncated = true;
         return std::vector<Step>{step};
     })},
     NetlinkFailure::Io, EMSGSIZE, 1, {}},
    {"closed_socket",
     {steps([](std::uint32_t) {
         Step step;
         // Zero bytes without an error is how a socket reports its end, and the loop turns it into
         // EPIPE.
         step.closed = true;
         return std::vector<Step>{step};
     })},
     NetlinkFailure::Io, EPIPE, 1, {}},
    {"datagram_from_another_sender_ignored",
     {steps([](std::uint32_t seq) {
         // Here the stranger comes first, and the expected count of 0 means that it does not start
         // the reader: the caller takes the real datagram too.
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
    {"peek_failure",
     {steps([](std::uint32_t seq) {
         Step step{record(seq, 1)};
         // The failed peek leaves the datagram in the queue, which the check for unread steps
         // excuses because there is an error.
         step.peekErr = ENOBUFS;
         return std::vector<Step>{step};
     })},
     NetlinkFailure::Io, ENOBUFS, 1, {}},
    {"eintr_repeats_the_peek",
     {steps([](std::uint32_t seq) {
         Step step{concat({record(seq, 1), doneMessage(seq, kPort, 0)})};
         // The second peek of the same step succeeds, so the reply is read without a second
         // request.
         step.peekErr = EINTR;
         return std::vector<Step>{step};
     })},
     std::nullopt, 0, 1, {1}},
    {"done_with_an_error_is_not_redumped",
     {steps([](std::uint32_t seq) {
         // Both signals arrive together: the flag would call for a new dump, the error at the end
         // for giving up. The error wins after one request, and the record delivered before it
         // stays in the sink.
         return std::vector<Step>{{concat({record(seq, 1, NLM_F_MULTI | NLM_F_DUMP_INTR),
                                           doneMessage(seq, kPort, -EMSGSIZE)})}};
     })},
     NetlinkFailure::Reply, EMSGSIZE, 1, {1}},
};

INSTANTIATE_TEST_SUITE_P(Scripted, ReceiveLoopTest, ::testing::ValuesIn(kLoopCases),
                         [](const auto& info) { return std::string(info.param.name); });
// Uses the same rows as above. Only here does a row's readAhead number count; the direct run
// expects 0 throughout.
INSTANTIATE_TEST_SUITE_P(Scripted, ReadAheadLoopTest, ::testing::ValuesIn(kLoopCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReceiveLoopTest, SendFailureEndsBeforeAnyReceive)
{
    ScriptedTransport transport;
    transport.replies = {clean({1})};
    transport.sendFailure = NetlinkError{NetlinkFailure::Io, ENOBUFS, "cannot send netlink request"};
    TagSink sink;
    std::vector<std::uint8_t> buffer(4096);
    std::uint32_t sequence = 0;
    const auto error = runRequest(transport, Request::links(), sink, buffer, sequence);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->failure, NetlinkFailure::Io);
    // The description is the action followed by the system's text for the error number.
    EXPECT_EQ(describe(*error), "cannot send netlink request: No buffer space available");
    EXPECT_EQ(transport.types, std::vector<std::uint16_t>{RTM_GETLINK});
    // After a failed send no reply is coming, so a peek on a real socket could wait forever.
    EXPECT_EQ(transport.peeks, 0);
    EXPECT_EQ(transport.sequences.size(), 1u);
    EXPECT_TRUE(sink.tags.empty());
}

TEST(ReceiveLoopTest, BufferGrowsToADatagramLargerThanItself)
{
    // One record of 10 000 bytes: the kernel sends a message whole or not at all.
    ScriptedTransport transport;
    transport.replies = {steps([](std::uint32_t seq) {
        const std::uint8_t tag = 5;
        const ByteVector filler(10000, 0xab);
        const ByteVector big = MessageBuilder(RTM_NEWNEIGH, seq, kPort, NLM_F_MULTI).raw(&tag, 1).raw(filler.data(), filler.size()).bytes();
        // The small record comes first, so the buffer has to grow in the middle of a reply and not
        // just at its start.
        return std::vector<Step>{{record(seq, 1)}, {concat({big, doneMessage(seq, kPort, 0)})}};
    })};
    TagSink sink;
    std::vector<std::uint8_t> buffer(4096);
    std::uint32_t sequence = 0;
    const auto error = runRequest(transport, Request::neighbours(AF_UNSPEC), sink, buffer, sequence);
    ASSERT_FALSE(error.has_value()) << describe(*error);
    EXPECT_EQ(sink.tags, (std::vector<std::uint8_t>{1, 5}));
    ASSERT_EQ(transport.offered.size(), 2u);
    EXPECT_EQ(transport.offered[0], 4096u) << "a buffer large enough is not grown";
    // The 16-byte header, the tag and the filler make 10017 bytes; the end message in the same
    // datagram comes on top.
    EXPECT_GE(transport.offered[1], 10000u + NLMSG_HDRLEN + 1);
    EXPECT_EQ(buffer.size(), transport.offered[1]) << "the grown buffer is kept for the next request";
}

TEST(ReceiveLoopTest, EmptyBufferGrowsToTheFirstDatagram)
{
    ScriptedTransport transport;
    transport.replies = {clean({1, 2})};
    TagSink sink;
    // With no room at all, the size has to come from the peek before the first receive.
    std::vector<std::uint8_t> buffer;
    std::uint32_t sequence = 0;
    ASSERT_FALSE(runRequest(transport, Request::neighbours(AF_INET6), sink, buffer, sequence).has_value());
    EXPECT_EQ(sink.tags, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_FALSE(buffer.empty());
}

// Replies to a get: its one record, or an error acknowledgement.
struct GetCase {
    const char* name;
    Reply reply;
    std::optional<NetlinkFailure> failure;
    int err;
    std::vector<std::uint8_t> tags;
};

void PrintTo(const GetCase& c, std::ostream* out) { *out << c.name; }

class ReceiveLoopGetTest : public ::testing::TestWithParam<GetCase> {};

TEST_P(ReceiveLoopGetTest, EndsAtTheReplyOrItsError)
{
    const GetCase& c = GetParam();
    ScriptedTransport transport;
    transport.replies = {c.reply};
    TagSink sink;
    std::vector<std::uint8_t> buffer(4096);
    // Counted up before use, so the request carries 8. A second number in the list would mean that
    // the get had been repeated.
    std::uint32_t sequence = 7;
    const auto address = IpAddress::parse("10.0.0.9");
    ASSERT_TRUE(address.has_value());
    const auto error = runRequest(transport, Request::neighbour(*address, 3), sink, buffer, sequence);

    ASSERT_EQ(error.has_value(), c.failure.has_value()) << (error ? describe(*error) : "no error");
    if (error) {
        EXPECT_EQ(error->failure, *c.failure);
        EXPECT_EQ(error->err, c.err);
    }
    EXPECT_EQ(transport.sequences, std::vector<std::uint32_t>{8}) << "a get is sent once";
    EXPECT_EQ(transport.types, std::vector<std::uint16_t>{RTM_GETNEIGH});
    EXPECT_EQ(sink.tags, c.tags);
    // A get must not stop at a stranger's datagram and leave the real reply in the queue.
    EXPECT_TRUE(transport.pending.empty() || error) << "nothing is left unread of the reply";
}

Reply single(std::function<ByteVector(std::uint32_t)> make)
{
    return [make](std::uint32_t seq) { return std::vector<Step>{{make(seq)}}; };
}

// A get's record has no NLM_F_MULTI and ends the reply itself, with no end message after it.
// ENOENT and ENODATA mean that there is no such entry, which is an empty success; other errors are
// failures. INT_MIN has no positive counterpart in an int, so it cannot be negated into an errno
// and is reported as EPROTO.
const GetCase kGetCases[] = {
    {"one_record", single([](std::uint32_t seq) { return record(seq, 4, 0); }), std::nullopt, 0, {4}},
    {"interrupted_flag_means_nothing",
     single([](std::uint32_t seq) { return record(seq, 4, NLM_F_DUMP_INTR); }), std::nullopt, 0, {4}},
    {"not_found", single([](std::uint32_t seq) { return errorMessage(seq, kPort, -ENOENT); }), std::nullopt, 0, {}},
    {"no_data", single([](std::uint32_t seq) { return errorMessage(seq, kPort, -ENODATA); }), std::nullopt, 0, {}},
    {"unreachable", single([](std::uint32_t seq) { return errorMessage(seq, kPort, -EHOSTUNREACH); }),
     NetlinkFailure::Reply, EHOSTUNREACH, {}},
    {"refused_with_int_min", single([](std::uint32_t seq) { return errorMessage(seq, kPort, INT_MIN); }),
     NetlinkFailure::Reply, EPROTO, {}},
    {"acknowledgement_without_record", single([](std::uint32_t seq) { return errorMessage(seq, kPort, 0); }),
     std::nullopt, 0, {}},
    {"stranger_then_record",
     [](std::uint32_t seq) {
         // Carries the right sequence number and is a whole record, so a loop that did not look at
         // the sender would end here with tag 9.
         Step stranger{record(seq, 9, 0)};
         stranger.sender = 99;
         return std::vector<Step>{stranger, {record(seq, 4, 0)}};
     },
     std::nullopt, 0, {4}},
};

INSTANTIATE_TEST_SUITE_P(Scripted, ReceiveLoopGetTest, ::testing::ValuesIn(kGetCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The reader waits in poll on the socket and on its wake-up descriptor; stopping it must not wait
// for a datagram that may never come. Here the socket never becomes readable.
TEST(ReadAheadTest, StopsAReaderThatWaitsOnASilentSocket)
{
    // The counter starts at 0 and is never written, so the descriptor does not become readable.
    const int silent = ::eventfd(0, EFD_CLOEXEC);
    ASSERT_GE(silent, 0);
    // Shared because the detached thread below may outlive this test if the reader hangs, and the
    // read-ahead wrapper refers to this object.
    auto transport = std::make_shared<ScriptedTransport>();
    // The first datagram does not end the reply, so the reader starts for the rest.
    transport->replies = {steps([](std::uint32_t seq) {
        return std::vector<Step>{{record(seq, 1)}, {doneMessage(seq, kPort, 0)}};
    })};
    auto ahead = std::make_shared<ReadAheadTransport>(*transport, silent, 1);
    // The request starts with a netlink header, so the byte array needs that header's alignment.
    alignas(nlmsghdr) std::uint8_t request[kMaxRequestSize];
    const auto length = encodeRequest(Request::neighbours(AF_INET), 1, request);
    ASSERT_TRUE(length.has_value());
    ASSERT_FALSE(ahead->send({request, *length}).has_value());
    std::vector<std::uint8_t> buffer(4096);
    ASSERT_GT(ahead->receive(buffer).size, 0);

    std::vector<pid_t> reader;
    // Waits until the reader is really blocked; stopping it earlier would not show that a sleeping
    // reader can be woken.
    ASSERT_TRUE(eventually([&] {
        reader = otherThreads();
        return reader.size() == 1 && waitsInPoll(reader.front());
    })) << "the reader never waited in poll";

    // Stopping (here by the next request's send) wakes it through its own descriptor, so it
    // returns at once; a reader that waited for the socket would hold it forever.
    auto stopped = std::make_shared<std::promise<bool>>();
    std::future<bool> done = stopped->get_future();
    // The send runs on a helper thread, so a stop that hangs fails the wait below after 5 s
    // instead of blocking the test. It is detached, since joining it would hang just the same.
    std::thread([ahead, transport, stopped, request, length]() mutable {
        const bool sent = !ahead->send({request, *length}).has_value();
        // Both owners let go before the future is ready, here and just after the thread is
        // started. The wrapper's destruction is therefore covered by the 5 s limit too.
        ahead.reset();
        stopped->set_value(sent);
    }).detach();
    ahead.reset();
    ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the reader did not stop";
    EXPECT_TRUE(done.get());
    // The helper thread also has to be gone, and it may still be returning when the future becomes
    // ready.
    EXPECT_TRUE(eventually([] { return otherThreads().empty(); }));
    EXPECT_EQ(transport->receivedElsewhere, 0u) << "the reader received from a socket that was never readable";
    EXPECT_EQ(transport->peeks, 0) << "the reader peeked at a socket that was never readable";
    ::close(silent);
}

TEST(ReceiveLoopTest, RequestTheKernelCannotTakeIsNotSent)
{
    ScriptedTransport transport;
    transport.replies = {clean({1})};
    TagSink sink;
    std::vector<std::uint8_t> buffer(4096);
    std::uint32_t sequence = 0;
    const auto address = IpAddress::parse("10.0.0.9");
    ASSERT_TRUE(address.has_value());
    // Interface index 0 names no interface. The request is refused while it is being encoded, so
    // in contrast to a failed send the transport records no sequence number.
    const auto error = runRequest(transport, Request::neighbour(*address, 0), sink, buffer, sequence);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->err, EINVAL);
    EXPECT_TRUE(transport.sequences.empty());
}

}  // namespace
}  // namespace platform::rtnl
