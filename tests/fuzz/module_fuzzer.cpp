// Fuzzes the IP Helper module whole: scripted datagrams through the core's receive loop to the two calls' output.
#include "platform/iphlpapi/adapters_info.h"
#include "platform/iphlpapi/ip_net_table.h"
#include "platform/iphlpapi/kept_rows.h"
#include "platform/iphlpapi/route_source.h"
#include "platform/rtnl/parsers.h"
#include "platform/rtnl/receive_loop.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/record_checks.h"

#include <arpa/inet.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

using namespace platform;
using namespace platform::iphlpapi;

namespace {

// The input: a flags byte, a buffer-size byte (rows or records that fit), then the datagrams as
// [u16 little-endian length][bytes]; the last may be short. Lengths from kFirstEvent up are
// events instead. tests/fuzz/capture/capture.py writes seeds in this form.
enum Flags : std::uint8_t {
    kAdapters = 0x01,       // GetAdaptersInfo, else GetIpNetTable
    kOrder = 0x02,          // GetIpNetTable's bOrder
    kRewrite = 0x04,        // give every message the request's sequence and port, as a real reply has
    kCallAgain = 0x08,      // after a too-small buffer, call again with the size the first call asked for
    kRestartScript = 0x10,  // every request reads the datagrams from the first again
    kNullBuffer = 0x20,     // no buffer, only the size
};

constexpr std::uint16_t kFirstEvent = 0xfffb;
enum Event : std::uint16_t {
    kReceiveInterrupt = 0xfffb,  // the next receive fails with EINTR
    kReceiveOverrun = 0xfffc,    // the next receive fails with ENOBUFS, as after lost notifications
    kShortPeek = 0xfffd,         // the next peek reports half the datagram's length
    kForeignSender = 0xfffe,     // the next datagram comes from a port other than the kernel's
    kPeekInterrupt = 0xffff,     // the next peek fails with EINTR
};

constexpr std::uint32_t kPort = 0x5a5a;

// A netlink socket whose replies are the input's datagrams, in order, whatever was asked.
class ScriptedTransport final : public rtnl::Transport {
public:
    ScriptedTransport(rtnl::Bytes script, bool rewrite, bool restart)
        : script_(script), rewrite_(rewrite), restart_(restart) {}

    std::uint32_t portId() const override { return kPort; }

    std::optional<rtnl::NetlinkError> send(std::span<const std::uint8_t> message) override
    {
        // What the module asks must be a whole, well-formed request.
        const auto header = rtnl::readMessageHeader(message);
        QN_FUZZ_CHECK(header && header->nlmsg_len == message.size() && (header->nlmsg_flags & NLM_F_REQUEST));
        QN_FUZZ_CHECK(header->nlmsg_type == RTM_GETNEIGH || header->nlmsg_type == RTM_GETLINK);
        sequence_ = header->nlmsg_seq;
        if (restart_) {
            offset_ = 0;
            haveCurrent_ = taken_ = peekInterrupt_ = foreign_ = shortPeek_ = false;
            receiveError_ = 0;
        }
        return std::nullopt;
    }

    rtnl::Datagram peek() override
    {
        rtnl::Datagram datagram;
        if (!nextDatagram()) {
            // A real socket would block; the script has ended.
            datagram.size = -1;
            datagram.err = EAGAIN;
        } else if (peekInterrupt_) {
            peekInterrupt_ = false;
            datagram.size = -1;
            datagram.err = EINTR;
        } else {
            datagram.size = static_cast<long>(shortPeek_ ? current_.size() / 2 : current_.size());
            shortPeek_ = false;
        }
        return datagram;
    }

    rtnl::Datagram receive(std::span<std::uint8_t> buffer) override
    {
        rtnl::Datagram datagram;
        if (!nextDatagram()) {
            datagram.size = -1;
            datagram.err = EAGAIN;
            return datagram;
        }
        if (receiveError_ != 0) {
            datagram.size = -1;
            datagram.err = receiveError_;
            receiveError_ = 0;
            return datagram;
        }
        const std::size_t copied = std::min(buffer.size(), current_.size());
        if (copied > 0)
            std::memcpy(buffer.data(), current_.data(), copied);
        if (rewrite_)
            rewrite(buffer.first(copied));
        datagram.size = static_cast<long>(copied);
        datagram.truncated = copied < current_.size();
        datagram.senderPort = foreign_ ? 1 : 0;
        foreign_ = false;
        taken_ = true;
        return datagram;
    }

private:
    // Reads frames up to the next datagram, applying the events on the way; false at the end.
    bool nextDatagram()
    {
        if (!taken_ && haveCurrent_)
            return true;
        haveCurrent_ = false;
        taken_ = false;
        while (offset_ + 2 <= script_.size()) {
            const auto length = static_cast<std::uint16_t>(script_[offset_] | script_[offset_ + 1] << 8);
            offset_ += 2;
            if (length >= kFirstEvent) {
                peekInterrupt_ = peekInterrupt_ || length == kPeekInterrupt;
                foreign_ = foreign_ || length == kForeignSender;
                shortPeek_ = shortPeek_ || length == kShortPeek;
                if (length == kReceiveInterrupt || length == kReceiveOverrun)
                    receiveError_ = length == kReceiveInterrupt ? EINTR : ENOBUFS;
                continue;
            }
            const std::size_t size = std::min<std::size_t>(length, script_.size() - offset_);
            current_ = script_.subspan(offset_, size);
            offset_ += size;
            haveCurrent_ = true;
            return true;
        }
        return false;
    }

    void rewrite(std::span<std::uint8_t> bytes) const
    {
        std::size_t offset = 0;
        while (const auto header = rtnl::readMessageHeader(rtnl::Bytes(bytes).subspan(offset))) {
            std::memcpy(bytes.data() + offset + offsetof(nlmsghdr, nlmsg_seq), &sequence_, sizeof sequence_);
            std::memcpy(bytes.data() + offset + offsetof(nlmsghdr, nlmsg_pid), &kPort, sizeof kPort);
            offset += NLMSG_ALIGN(header->nlmsg_len);
            if (offset >= bytes.size())
                break;
        }
    }

    rtnl::Bytes script_;
    bool rewrite_;
    bool restart_;
    std::size_t offset_ = 0;
    rtnl::Bytes current_;
    bool haveCurrent_ = false;
    bool taken_ = false;
    bool peekInterrupt_ = false;
    bool foreign_ = false;
    bool shortPeek_ = false;
    int receiveError_ = 0;
    std::uint32_t sequence_ = 0;
};

// The module's source of neighbours and links, read through the core's receive loop from the
// script instead of a socket; its sinks parse as RouteSocket's and the kernel source's do.
class ScriptedRouteSource final : public RouteSource {
public:
    explicit ScriptedRouteSource(ScriptedTransport& transport) : transport_(transport) {}

    std::optional<NetlinkError> neighbours(rtnl::NeighbourVisitor& visitor) override
    {
        Sink<rtnl::Neighbour> sink([&visitor](rtnl::Neighbour&& neighbour) {
            qn_fuzz::checkNeighbour(neighbour);
            visitor.take(neighbour);
        }, [&visitor] { visitor.restart(); });
        return rtnl::runRequest(transport_, rtnl::Request::neighbours(AF_INET), sink, buffer_, sequence_);
    }

    std::optional<NetlinkError> links(std::vector<rtnl::Link>& links) override
    {
        Sink<rtnl::Link> sink([&links](rtnl::Link&& link) {
            qn_fuzz::checkLink(link);
            links.push_back(std::move(link));
        }, [&links] { links.clear(); });
        return rtnl::runRequest(transport_, rtnl::Request::links(), sink, buffer_, sequence_);
    }

    bool isWireless(const rtnl::Link& link) override { return link.wireless; }

private:
    template <typename Record>
    class Sink final : public rtnl::MessageSink {
    public:
        using Take = std::function<void(Record&&)>;
        Sink(Take take, std::function<void()> restart) : take_(std::move(take)), restart_(std::move(restart)) {}
        void restart() override { restart_(); }
        std::optional<NetlinkError> take(rtnl::Bytes message) override
        {
            std::string_view malformed;
            std::optional<Record> record;
            if constexpr (std::is_same_v<Record, rtnl::Neighbour>)
                record = rtnl::parseNeighbour(message, &malformed);
            else
                record = rtnl::parseLink(message, &malformed);
            if (record)
                take_(std::move(*record));
            else if (!malformed.empty())
                return NetlinkError{NetlinkFailure::Reply, EPROTO, malformed};
            return std::nullopt;
        }

    private:
        Take take_;
        std::function<void()> restart_;
    };

    ScriptedTransport& transport_;
    std::vector<std::uint8_t> buffer_;
    std::uint32_t sequence_ = 0;
};

bool terminated(const char* text, std::size_t size)
{
    return std::memchr(text, '\0', size) != nullptr;
}

void checkTable(const MIB_IPNETTABLE& table, ULONG size, bool order)
{
    QN_FUZZ_CHECK(ipNetTableSize(table.dwNumEntries) <= size);
    const MIB_IPNETROW* rows = table.table;
    for (DWORD i = 0; i < table.dwNumEntries; ++i) {
        const MIB_IPNETROW& row = rows[i];
        QN_FUZZ_CHECK(row.dwPhysAddrLen <= MAXLEN_PHYSADDR);
        for (DWORD b = row.dwPhysAddrLen; b < MAXLEN_PHYSADDR; ++b)
            QN_FUZZ_CHECK(row.bPhysAddr[b] == 0);
        QN_FUZZ_CHECK(row.dwType >= MIB_IPNET_TYPE_OTHER && row.dwType <= MIB_IPNET_TYPE_STATIC);
        if (order && i > 0)
            QN_FUZZ_CHECK(ntohl(rows[i - 1].dwAddr) <= ntohl(row.dwAddr));
    }
}

// The records chained from the buffer's start, in index order; their number.
std::size_t checkChain(const IP_ADAPTER_INFO* buffer, std::size_t room)
{
    std::size_t count = 0;
    for (const IP_ADAPTER_INFO* record = buffer; record != nullptr; record = record->Next) {
        QN_FUZZ_CHECK(count < room && record == buffer + count);
        QN_FUZZ_CHECK(terminated(record->AdapterName, sizeof record->AdapterName));
        QN_FUZZ_CHECK(terminated(record->Description, sizeof record->Description));
        QN_FUZZ_CHECK(record->AddressLength >= 1 && record->AddressLength <= MAX_ADAPTER_ADDRESS_LENGTH);
        if (count > 0)
            QN_FUZZ_CHECK(buffer[count - 1].Index <= record->Index);
        ++count;
    }
    return count;
}

// A table with room for rows rows. The clock stands still, so that rows kept by the first call
// answer the second whatever the time.
void fuzzIpNetTable(ScriptedRouteSource& source, std::uint8_t flags, std::size_t rows)
{
    KeptRows kept([] { return KeptRows::Clock::time_point{}; });
    const bool order = flags & kOrder;
    ULONG size = static_cast<ULONG>(ipNetTableSize(rows));
    // Exactly the bytes the size names, so that the sanitizer sees a write past them.
    auto buffer = std::make_unique<std::uint8_t[]>(size);
    auto* table = flags & kNullBuffer ? nullptr : reinterpret_cast<PMIB_IPNETTABLE>(buffer.get());
    const ULONG given = size;
    const DWORD status = getIpNetTable(source, kept, table, &size, order);
    if (status == NO_ERROR) {
        QN_FUZZ_CHECK(table != nullptr && size == given);
        checkTable(*table, size, order);
        return;
    }
    if (status != ERROR_INSUFFICIENT_BUFFER) {
        QN_FUZZ_CHECK(size == given);
        return;
    }
    QN_FUZZ_CHECK(size > given && (size - kIpNetTableHeaderSize) % sizeof(MIB_IPNETROW) == 0);
    if (!(flags & kCallAgain))
        return;
    // The second of the seed's two calls: answered from what the first read, without a dump.
    buffer = std::make_unique<std::uint8_t[]>(size);
    table = reinterpret_cast<PMIB_IPNETTABLE>(buffer.get());
    const ULONG needed = size;
    QN_FUZZ_CHECK(getIpNetTable(source, kept, table, &size, order) == NO_ERROR);
    QN_FUZZ_CHECK(size == needed && ipNetTableSize(table->dwNumEntries) == needed);
    checkTable(*table, size, order);
}

void fuzzAdaptersInfo(ScriptedRouteSource& source, std::uint8_t flags, std::size_t records)
{
    auto buffer = std::make_unique<IP_ADAPTER_INFO[]>(std::max<std::size_t>(records, 1));
    PIP_ADAPTER_INFO first = flags & kNullBuffer ? nullptr : buffer.get();
    ULONG size = static_cast<ULONG>(records * sizeof(IP_ADAPTER_INFO));
    const ULONG given = size;
    const DWORD status = getAdaptersInfo(source, first, &size);
    if (status == NO_ERROR) {
        QN_FUZZ_CHECK(first != nullptr && size == given && checkChain(first, records) >= 1);
        return;
    }
    if (status != ERROR_BUFFER_OVERFLOW) {
        QN_FUZZ_CHECK(size == given);
        return;
    }
    // What all the adapters need: more than was given, unless there was no buffer to give.
    QN_FUZZ_CHECK((size > given || first == nullptr) && size > 0 && size % sizeof(IP_ADAPTER_INFO) == 0);
    // The records that fit are filled and chained.
    if (first != nullptr && records > 0)
        QN_FUZZ_CHECK(checkChain(first, records) == records);
    if (!(flags & kCallAgain) || !(flags & kRestartScript))
        return;
    // Read again from the same replies, the list fits the size that the first call asked for.
    const std::size_t all = size / sizeof(IP_ADAPTER_INFO);
    buffer = std::make_unique<IP_ADAPTER_INFO[]>(all);
    QN_FUZZ_CHECK(getAdaptersInfo(source, buffer.get(), &size) == NO_ERROR);
    QN_FUZZ_CHECK(checkChain(buffer.get(), all) == all);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint8_t flags = data[0];
    const std::size_t room = data[1];
    ScriptedTransport transport(rtnl::Bytes(data + 2, size - 2), flags & kRewrite, flags & kRestartScript);
    ScriptedRouteSource source(transport);
    if (flags & kAdapters)
        fuzzAdaptersInfo(source, flags, room);
    else
        fuzzIpNetTable(source, flags, room);
    return 0;
}
