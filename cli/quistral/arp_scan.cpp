// One loop around one poll of the packet socket, with two clocks: the next request's slot, which
// the rate spaces out, and the earliest try whose time is up. An address whose try is up is asked
// again once no address is left that was never asked, as arp-scan's passes do: a slot then waits
// only when nothing at all may be sent. Only the addresses in flight are held, and those that
// answered, so that a range is walked by a cursor, never listed.
#include "cli/quistral/arp_scan.h"

#include "cli/quistral/address_cursor.h"
#include "cli/quistral/stop_signals.h"

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <deque>
#include <map>
#include <unordered_map>

namespace quistral {
namespace {

using Clock = std::chrono::steady_clock;
using platform::packet::ArpFrame;
using platform::packet::PacketError;

// How often the loop looks for a stop signal while nothing else wakes it.
constexpr std::chrono::milliseconds kStopCheck{200};

struct InFlight {
    unsigned tries = 0;
    Clock::time_point sent{};
};

struct Due {
    Clock::time_point at;
    std::uint32_t address;
};

class ArpScan {
public:
    ArpScan(platform::packet::PacketSocket& socket, const ArpLink& link, const ScanPlan& plan,
            const ArpScanSettings& settings, const HostStream& stream)
        : socket_(socket), link_(link), plan_(plan), settings_(settings), stream_(stream),
          interval_(std::chrono::nanoseconds(std::chrono::seconds(1)) / std::max<std::uint32_t>(settings.rate, 1)),
          cursor_(plan.v4)
    {
    }

    std::optional<PacketError> run(ScanProgress* progress, ScanResult& result, ArpScanCounts& counts);

private:
    // Moves the cursor to the next address not asked yet; false when none is left.
    bool advance()
    {
        for (std::optional<std::uint32_t> address; (address = cursor_.current()); cursor_.step()) {
            if (!plan_.isOwn(platform::rtnl::IpAddress::v4(htonl(*address))) && !answered_.contains(*address))
                return true;
        }
        return false;
    }

    // Takes the tries whose time is up: asked again when tries are left, given up otherwise.
    void expire(Clock::time_point now)
    {
        while (!due_.empty() && due_.front().at <= now) {
            const Due due = due_.front();
            due_.pop_front();
            const auto at = inFlight_.find(due.address);
            if (at == inFlight_.end() || at->second.sent + settings_.tryTimeout != due.at)
                continue;
            if (at->second.tries < settings_.tries)
                again_.push_back(due.address);
            else
                inFlight_.erase(at);
        }
    }

    // sent: false when the queue was full, and the request waits for the next slot.
    std::optional<PacketError> send(std::uint32_t address, Clock::time_point now, ArpScanCounts& counts, bool& sent)
    {
        const auto frame = platform::packet::arpRequest(link_.mac, link_.source, address);
        sent = false;
        if (std::optional<PacketError> error = socket_.send(frame)) {
            if (error->error == ENOBUFS || error->error == EAGAIN)
                return std::nullopt;
            return error;
        }
        sent = true;
        InFlight& entry = inFlight_[address];
        if (entry.tries == 0)
            ++counts.scanned;
        ++entry.tries;
        entry.sent = now;
        due_.push_back({now + settings_.tryTimeout, address});
        ++counts.requests;
        return std::nullopt;
    }

    void take(const platform::packet::Frame& frame)
    {
        if (frame.type == PACKET_OUTGOING || frame.type == PACKET_OTHERHOST)
            return;
        const std::optional<ArpFrame> arp = platform::packet::parseArp(frame.bytes);
        // Replies to us alone: to our address, and to our MAC in the packet or in its frame.
        if (!arp || arp->op != platform::packet::kArpReply || arp->targetIp != link_.source
            || (arp->targetMac != link_.mac && arp->destination != link_.mac))
            return;
        const std::uint32_t address = arp->senderIp;
        const bool inRange = plan_.asks(address);
        if (!inRange && plan_.isOwn(platform::rtnl::IpAddress::v4(htonl(address))))
            return;
        const unsigned count = ++answered_[address];
        inFlight_.erase(address);
        if (count == 1 && inRange)
            ++responders_;

        HostAnswer host;
        host.outcome = Outcome::Found;
        host.address = platform::rtnl::IpAddress::v4(htonl(address));
        host.query = host.address.text();
        host.ifindex = static_cast<std::uint32_t>(link_.ifindex);
        host.dev = link_.dev;
        host.mac = platform::rtnl::MacAddress(arp->senderMac);
        if (count > 1) {
            host.mark = "(DUP: " + std::to_string(count) + ")";
            host.warning = "reply " + std::to_string(count) + " from this address (another device holds it, or the "
                           "reply was repeated)";
        }
        if (!inRange)
            addWarning(host, "(not in the range)", "answered for an address outside the range scanned");
        if (arp->senderMac == link_.mac || arp->source == link_.mac)
            addWarning(host, "(this machine's own MAC)",
                       "answered with this machine's own MAC address (another device, or ARP spoofing)");
        if (stream_)
            stream_(std::move(host));
        else
            hosts_.push_back(std::move(host));
    }

    static void addWarning(HostAnswer& host, const char* mark, const char* warning)
    {
        host.mark += (host.mark.empty() ? "" : " ") + std::string(mark);
        host.warning += (host.warning.empty() ? "" : "; ") + std::string(warning);
    }

    platform::packet::PacketSocket& socket_;
    const ArpLink& link_;
    const ScanPlan& plan_;
    const ArpScanSettings& settings_;
    const HostStream& stream_;
    const Clock::duration interval_;
    AddressCursor cursor_;  // at the next address not asked yet
    std::unordered_map<std::uint32_t, InFlight> inFlight_;
    std::deque<Due> due_;               // in the order sent, which is the order of their times
    std::deque<std::uint32_t> again_;   // to ask again, in the order their times ran out
    std::map<std::uint32_t, unsigned> answered_;  // replies from each address
    std::size_t responders_ = 0;
    std::vector<HostAnswer> hosts_;
};

timespec toTimespec(Clock::duration wait)
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(wait, Clock::duration::zero()));
    return {static_cast<time_t>(ns.count() / 1000000000), static_cast<long>(ns.count() % 1000000000)};
}

std::optional<PacketError> ArpScan::run(ScanProgress* progress, ScanResult& result, ArpScanCounts& counts)
{
    const std::uint64_t total = askedCount(plan_);
    if (std::optional<PacketError> error = socket_.attach(link_.ifindex, platform::packet::arpFilter()))
        return error;
    const Clock::time_point start = Clock::now();
    const Clock::time_point end =
        settings_.deadline ? start + *settings_.deadline : Clock::time_point::max();
    Clock::time_point nextSend = start;
    const platform::packet::FrameHandler take = [this](const platform::packet::Frame& frame) { this->take(frame); };
    for (;;) {
        if ((result.stoppedBy = stopSignal()) != 0)
            break;
        Clock::time_point now = Clock::now();
        if (now >= end)
            break;
        if (progress != nullptr)
            progress->update(now, counts.scanned, responders_, total - std::min(total, counts.scanned));
        expire(now);
        const bool fresh = advance();
        const bool sending = fresh || !again_.empty();
        if (!sending && inFlight_.empty())
            break;
        if (sending && nextSend <= now) {
            const bool retry = !fresh;
            const std::uint32_t address = retry ? again_.front() : *cursor_.current();
            bool sent = false;
            if (std::optional<PacketError> error = send(address, now, counts, sent))
                return error;
            if (sent && retry)
                again_.pop_front();
            else if (sent)
                cursor_.step();
            // The pace holds on average; a late slot is not made up for by a burst.
            nextSend = std::max(nextSend + interval_, now - interval_);
        }
        Clock::time_point wake = std::min(end, now + kStopCheck);
        if (!due_.empty())
            wake = std::min(wake, due_.front().at);
        if (!again_.empty() || fresh)
            wake = std::min(wake, nextSend);
        pollfd ready{socket_.fd(), POLLIN, 0};
        const timespec wait = toTimespec(wake - Clock::now());
        const int got = ::ppoll(&ready, 1, &wait, nullptr);
        if (got < 0 && errno != EINTR)
            return PacketError{"cannot wait for ARP replies", errno};
        if (got <= 0)
            continue;
        for (std::size_t handled = platform::packet::PacketSocket::kBatch; handled == platform::packet::PacketSocket::kBatch;) {
            if (std::optional<PacketError> error = socket_.receive(take, handled))
                return error;
        }
    }
    counts.elapsed = Clock::now() - start;
    std::stable_sort(hosts_.begin(), hosts_.end(), [](const HostAnswer& a, const HostAnswer& b) {
        return ntohl(a.address.v4NetworkOrder()) < ntohl(b.address.v4NetworkOrder());
    });
    result.hosts = std::move(hosts_);
    result.answered = responders_;
    return std::nullopt;
}

}  // namespace

std::optional<PacketError> runArpScan(platform::packet::PacketSocket& socket, const ArpLink& link,
                                      const ScanPlan& plan, const ArpScanSettings& settings,
                                      const HostStream& stream, ScanProgress* progress, ScanResult& result,
                                      ArpScanCounts& counts)
{
    ArpScan scan(socket, link, plan, settings, stream);
    return scan.run(progress, result, counts);
}

}  // namespace quistral
