// Fuzzes the reply walker with one received buffer, with the real parsers behind it.
#include "platform/rtnl/reply_walker.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/record_checks.h"

#include <linux/rtnetlink.h>

#include <array>
#include <cerrno>

using namespace platform::rtnl;

namespace {

constexpr std::array<std::uint16_t, 4> kRecordTypes = {RTM_NEWNEIGH, RTM_NEWLINK, RTM_NEWADDR, RTM_NEWROUTE};

// Parses each message it is given, as the module's and the tools' sinks do.
class ParsingSink final : public MessageSink {
public:
    explicit ParsingSink(std::uint16_t recordType) : recordType_(recordType) {}

    void restart() override { records_ = 0; }

    std::optional<NetlinkError> take(Bytes message) override
    {
        // The walker hands over whole messages of the record type, and nothing else.
        const auto header = readMessageHeader(message);
        QN_FUZZ_CHECK(header && header->nlmsg_len == message.size() && header->nlmsg_type == recordType_);
        std::string_view malformed;
        if (qn_fuzz::parseAndCheck(recordType_, message, &malformed))
            ++records_;
        else if (!malformed.empty())
            return NetlinkError{NetlinkFailure::Reply, EPROTO, malformed};
        return std::nullopt;
    }

private:
    std::uint16_t recordType_;
    int records_ = 0;
};

// The reply that the buffer's first message answers: its sequence and port, so that real replies
// get past the checks; its record type when it is one, else one chosen by the sequence number, so
// that error and done messages meet every parser; a dump when it is part of a multipart reply.
ReplyExpectation expectationFor(Bytes buffer)
{
    const auto header = readMessageHeader(buffer);
    if (!header)
        return {0, 0, RTM_NEWNEIGH, true};
    std::uint16_t recordType = kRecordTypes[header->nlmsg_seq % kRecordTypes.size()];
    for (const std::uint16_t type : kRecordTypes) {
        if (header->nlmsg_type == type)
            recordType = type;
    }
    return {header->nlmsg_seq, header->nlmsg_pid, recordType, (header->nlmsg_flags & NLM_F_MULTI) != 0};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Bytes buffer(data, size);
    const ReplyExpectation expected = expectationFor(buffer);
    ParsingSink sink(expected.recordType);
    const BufferOutcome outcome = processReplyBuffer(buffer, expected, sink);
    QN_FUZZ_CHECK(outcome.error.has_value() == (outcome.step == ReplyStep::Failed));
    if (outcome.error) {
        // A positive errno whatever number the kernel sent, INT_MIN included.
        QN_FUZZ_CHECK(outcome.error->err > 0);
        QN_FUZZ_CHECK(!outcome.error->what.empty());
    }
    return 0;
}
