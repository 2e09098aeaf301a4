// The sweep is one loop over two clocks, the next datagram's and the earliest deadline, around one
// poll of the notification socket (and the echo socket). An entry counts as answered once the kernel
// confirms it (REACHABLE, or a static entry) and as failed when its resolution fails; an entry that
// holds an unconfirmed MAC when its time is up is listed with the state it is in.
#include "cli/quistral/subnet_scan.h"

#include "cli/quistral/discard_probe.h"
#include "cli/quistral/echo_socket.h"
#include "cli/quistral/host_lookup.h"
#include "cli/quistral/stop_signals.h"
#include "platform/fd/unique_fd.h"
#include "platform/rtnl/neighbour_monitor.h"

#include <arpa/inet.h>
#include <linux/neighbour.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <map>
#include <tuple>

namespace quistral {
namespace {

using Clock = std::chrono::steady_clock;
using platform::rtnl::IpAddress;
using platform::rtnl::Neighbour;
using platform::rtnl::NetlinkError;

enum class Stage { Waiting, Sent, Answered, Failed, TimedOut };

struct Target {
    IpAddress address;
    std::uint32_t scope = 0;  // IPv6 link-local sources: their link
    Stage stage = Stage::Waiting;
    Clock::time_point deadline{};
    std::optional<Neighbour> entry;  // the last entry seen holding a MAC
    bool streamed = false;
};

// A host (Neighbour::isHost, the rule of every mode) that the kernel has confirmed.
bool confirmed(const Neighbour& n)
{
    return n.isHost() && (n.state & (NUD_REACHABLE | NUD_PERMANENT));
}

// How often the loop looks for a stop signal while nothing else wakes it.
constexpr std::chrono::milliseconds kStopCheck{200};

bool open(Stage stage)
{
    return stage == Stage::Waiting || stage == Stage::Sent;
}

struct AddressOrder {
    bool operator()(const IpAddress& a, const IpAddress& b) const
    {
        return std::tie(a.family, a.bytes) < std::tie(b.family, b.bytes);
    }
};

// Holds only the addresses sent to and not yet settled, and those that hold a MAC: a range is
// walked by a cursor, never listed.
class Sweep {
public:
    Sweep(platform::rtnl::RouteSocket& socket, const ScanPlan& plan, std::chrono::milliseconds timeout,
          const HostStream& stream)
        : socket_(socket), plan_(plan), timeout_(timeout), stream_(stream)
    {
        if (!plan.v4.empty())
            next_ = plan.v4.front().first;
    }

    std::optional<NetlinkError> run(ScanResult& result);

private:
    using Targets = std::map<IpAddress, Target, AddressOrder>;

    Targets::iterator find(const Neighbour& n)
    {
        if (n.address.family == AF_INET) {
            const auto at = targets_.find(n.address);
            if (at != targets_.end() || !n.isHost() || !plan_.asks(ntohl(n.address.v4NetworkOrder())))
                return at;
            // An address not asked for yet that another has resolved: it needs no datagram.
            return targets_.emplace(n.address, Target{n.address, 0, Stage::Waiting, {}, {}, false}).first;
        }
        if (n.address.family == AF_INET6 && n.ifindex == plan_.v6Ifindex)
            return targets_.find(n.address);
        return targets_.end();
    }

    void take(const Neighbour& n)
    {
        const auto at = find(n);
        if (at == targets_.end() || !open(at->second.stage))
            return;
        Target& target = at->second;
        if (n.isHost())
            target.entry = n;
        else if (n.state & NUD_FAILED)
            target.entry.reset();
        // An IPv6 neighbour has answered the echo already; its MAC is all that is missing.
        const bool v6 = n.address.family == AF_INET6;
        if (confirmed(n) || (v6 && n.isHost()))
            settle(target, Stage::Answered);
        else if ((n.state & NUD_FAILED) && target.stage == Stage::Sent) {
            settle(target, Stage::Failed);
            targets_.erase(at);
        }
    }

    void settle(Target& target, Stage stage)
    {
        if (target.stage == Stage::Sent)
            --inFlight_;
        target.stage = stage;
        if (stage != Stage::Failed)
            emit(target);
    }

    HostAnswer answerOf(const Target& target) const
    {
        HostAnswer answer;
        answer.query = target.address.text();
        answer.address = target.address;
        answer.dev = interfaceName(target.entry->ifindex);
        takeNeighbour(*target.entry, answer);
        return answer;
    }

    // A settled host goes out at once when the answers are streamed.
    void emit(Target& target)
    {
        if (!stream_ || !target.entry || target.streamed)
            return;
        target.streamed = true;
        ++answered_;
        stream_(answerOf(target));
    }

    std::optional<NetlinkError> readTable()
    {
        std::vector<Neighbour> table;
        if (std::optional<NetlinkError> error = socket_.dumpNeighbours(0, table))
            return error;
        for (const Neighbour& n : table)
            take(n);
        return std::nullopt;
    }

    // Moves the cursor to the next address that still needs a datagram; false when none is left.
    bool advance()
    {
        while (span_ < plan_.v4.size()) {
            const AddressSpan& span = plan_.v4[span_];
            if (next_ > span.last) {
                if (++span_ < plan_.v4.size())
                    next_ = plan_.v4[span_].first;
                continue;
            }
            const IpAddress address = IpAddress::v4(htonl(static_cast<std::uint32_t>(next_)));
            const auto at = targets_.find(address);
            if (!plan_.isOwn(address) && (at == targets_.end() || at->second.stage == Stage::Waiting))
                return true;
            ++next_;
        }
        return false;
    }

    void send(int fd)
    {
        const IpAddress address = IpAddress::v4(htonl(static_cast<std::uint32_t>(next_)));
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(9);
        to.sin_addr.s_addr = address.v4NetworkOrder();
        for (;;) {
            if (sendto(fd, "", 0, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0)
                break;
            if (errno == EINTR)
                continue;
            // A full queue or neighbour table: this address waits for the next turn.
            if (errno == EAGAIN || errno == ENOBUFS)
                return;
            // Anything else (not directly connected, refused by a filter) is this address's answer.
            const auto at = targets_.find(address);
            if (at != targets_.end() && !at->second.entry)
                targets_.erase(at);
            ++next_;
            return;
        }
        Target& target = targets_.try_emplace(address, Target{address, 0, Stage::Waiting, {}, {}, false}).first->second;
        target.stage = Stage::Sent;
        target.deadline = Clock::now() + timeout_;
        sent_.push_back(address);
        ++inFlight_;
        ++next_;
    }

    void addV6Sources(std::vector<cli::HostAddress>& sources)
    {
        for (const cli::HostAddress& source : sources) {
            if (plan_.isOwn(source.address) || targets_.contains(source.address))
                continue;
            Target& target = targets_.emplace(source.address, Target{source.address, source.scope, Stage::Sent,
                                                                     Clock::now() + timeout_, {}, false})
                                 .first->second;
            sent_.push_back(source.address);
            ++inFlight_;
            std::optional<Neighbour> entry;
            if (!socket_.getNeighbour(source.address, plan_.v6Ifindex, entry) && entry && entry->isHost()) {
                take(*entry);
                continue;
            }
            // No entry yet: a datagram makes the kernel solicit it.
            if (sendDiscardDatagram(source)) {
                settle(target, Stage::Failed);
                targets_.erase(source.address);
            }
        }
    }

    // Settles the targets whose time is up; the earliest deadline still waited for, or max().
    Clock::time_point expire(Clock::time_point now)
    {
        while (!sent_.empty()) {
            const auto at = targets_.find(sent_.front());
            if (at != targets_.end() && at->second.stage == Stage::Sent) {
                if (at->second.deadline > now)
                    return at->second.deadline;
                settle(at->second, Stage::TimedOut);
                if (!at->second.entry)
                    targets_.erase(at);
            }
            sent_.pop_front();
        }
        return Clock::time_point::max();
    }

    platform::rtnl::RouteSocket& socket_;
    const ScanPlan& plan_;
    std::chrono::milliseconds timeout_;
    Targets targets_;
    std::size_t span_ = 0;     // the span of the next IPv4 address to send to
    std::uint64_t next_ = 0;   // that address, host order (one past the end of a span's last)
    // Targets in the order they were sent to, which is the order of their deadlines.
    std::deque<IpAddress> sent_;
    std::size_t inFlight_ = 0;
    const HostStream& stream_;
    std::size_t answered_ = 0;
    // Entries the table takes before the kernel starts collecting real ones; unknown: the window alone.
    std::optional<std::uint32_t> room_;
    Clock::time_point roomRead_{};

    void readRoom(Clock::time_point now)
    {
        roomRead_ = now;
        std::vector<platform::rtnl::NeighbourTable> tables;
        if (socket_.dumpNeighbourTables(AF_INET, tables))
            return;
        for (const platform::rtnl::NeighbourTable& table : tables) {
            if (table.family != AF_INET)
                continue;
            const std::uint64_t taken = std::uint64_t{table.entries} + kTableMargin;
            room_ = table.thresh2 > taken ? static_cast<std::uint32_t>(table.thresh2 - taken) : 0;
        }
    }
};

std::optional<NetlinkError> Sweep::run(ScanResult& result)
{
    platform::rtnl::NeighbourMonitor monitor;
    if (std::optional<NetlinkError> error = monitor.open())
        return error;
    // What the table confirms already needs no datagram.
    if (std::optional<NetlinkError> error = readTable())
        return error;
    platform::UniqueFd udp(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_UDP));
    if (udp.get() < 0 && !plan_.v4.empty())
        return NetlinkError{platform::rtnl::NetlinkFailure::Socket, errno, "cannot open a UDP socket"};
    // Only to hosts on a link of ours: never through a gateway, whatever the routes say.
    int on = 1;
    setsockopt(udp.get(), SOL_SOCKET, SO_DONTROUTE, &on, sizeof on);

    EchoSocket echo;
    Clock::time_point echoEnd = Clock::now();
    if (plan_.v6Ifindex != 0) {
        if (std::optional<std::string> problem = echo.echoAllNodes(plan_.v6Ifindex))
            result.notes.push_back("IPv6 neighbours of " + plan_.v6Dev + " not scanned: " + *problem);
        else
            echoEnd = Clock::now() + std::min<std::chrono::milliseconds>(timeout_, kEchoWindow);
    }

    Clock::time_point nextSend = Clock::now();
    std::vector<platform::rtnl::NeighbourChange> changes;
    std::vector<cli::HostAddress> sources;
    for (;;) {
        if ((result.stoppedBy = stopSignal()) != 0)
            break;
        const Clock::time_point now = Clock::now();
        // Past their time: the answers they have are all they get.
        const Clock::time_point earliest = expire(now);
        const bool sending = advance();
        if (sending && now - roomRead_ >= kRoomCheck)
            readRoom(now);
        const bool roomy = !room_ || *room_ > 0;
        if (sending && roomy && inFlight_ < kScanWindow && nextSend <= now) {
            send(udp.get());
            if (room_)
                --*room_;
            nextSend = std::max(nextSend + kScanInterval, now - kScanInterval);
            continue;
        }
        const bool listening = echo.fd() >= 0 && now < echoEnd;
        if (!sending && inFlight_ == 0 && !listening)
            break;
        Clock::time_point wake = earliest;
        if (sending && inFlight_ < kScanWindow)
            wake = std::min(wake, roomy ? nextSend : roomRead_ + kRoomCheck);
        if (listening)
            wake = std::min(wake, echoEnd);
        pollfd watched[2] = {{monitor.fd(), POLLIN, 0}, {echo.fd(), POLLIN, 0}};
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - now).count();
        const int ready = poll(watched, listening ? 2 : 1, static_cast<int>(std::clamp<long long>(wait, 0, kStopCheck.count())));
        if (ready < 0 && errno != EINTR)
            return NetlinkError{platform::rtnl::NetlinkFailure::Io, errno, "cannot wait for neighbour notifications"};
        if (ready <= 0)
            continue;
        if (listening && (watched[1].revents & POLLIN)) {
            sources.clear();
            echo.takeReplies(sources);
            addV6Sources(sources);
        }
        if (watched[0].revents & POLLIN) {
            changes.clear();
            bool overrun = false;
            if (std::optional<NetlinkError> error = monitor.receive(Clock::now(), changes, overrun))
                return error;
            for (const platform::rtnl::NeighbourChange& change : changes) {
                if (!change.removed)
                    take(change.neighbour);
            }
            // Lost notifications may have held answers: the table has them.
            if (overrun) {
                if (std::optional<NetlinkError> error = readTable())
                    return error;
            }
        }
    }
    // What is known when the time is up or a signal came: hosts whose entry the kernel has not
    // confirmed yet go out with the state they are in.
    for (auto& [address, target] : targets_) {
        if (!target.entry)
            continue;
        if (stream_) {
            emit(target);
            continue;
        }
        result.hosts.push_back(answerOf(target));
    }
    result.answered = stream_ ? answered_ : result.hosts.size();
    return std::nullopt;
}

}  // namespace

std::optional<NetlinkError> runScan(platform::rtnl::RouteSocket& socket, const ScanPlan& plan,
                                    std::chrono::milliseconds timeout, const HostStream& stream,
                                    ScanResult& result)
{
    Sweep sweep(socket, plan, timeout, stream);
    return sweep.run(result);
}

}  // namespace quistral
