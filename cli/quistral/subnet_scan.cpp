// The sweep's side of the target loop: a cursor over the plan's spans, one UDP datagram to each
// address, the entries that hold a MAC, and the IPv6 sources of the echo to all nodes. An entry
// counts as answered once the kernel confirms it (REACHABLE, or a static entry) and as failed when
// its resolution fails; an entry that holds an unconfirmed MAC when its time is up is listed with
// the state it is in.
#include "cli/quistral/subnet_scan.h"

#include "cli/quistral/discard_probe.h"
#include "cli/quistral/echo_socket.h"
#include "cli/quistral/host_lookup.h"
#include "cli/quistral/target_sweep.h"
#include "platform/fd/unique_fd.h"

#include <arpa/inet.h>
#include <linux/neighbour.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>

namespace quistral {
namespace {

using platform::rtnl::IpAddress;
using platform::rtnl::Neighbour;
using platform::rtnl::NetlinkError;

enum class Stage { Waiting, Sent, Answered, Failed, TimedOut };

struct Target {
    std::uint32_t scope = 0;  // IPv6 link-local sources: their link
    Stage stage = Stage::Waiting;
    std::optional<Neighbour> entry;  // the last entry seen holding a MAC
    bool streamed = false;
};

// A host (Neighbour::isHost, the rule of every mode) that the kernel has confirmed.
bool confirmed(const Neighbour& n)
{
    return n.isHost() && (n.state & (NUD_REACHABLE | NUD_PERMANENT));
}

bool unsettled(Stage stage)
{
    return stage == Stage::Waiting || stage == Stage::Sent;
}

// Holds only the addresses sent to and not yet settled, and those that hold a MAC: a range is
// walked by a cursor, never listed. IPv4 targets go by their address alone (the route picks the
// link), IPv6 ones on the scanned link.
class SubnetTargets final : public SweepTargets {
public:
    SubnetTargets(platform::rtnl::RouteSocket& socket, const ScanPlan& plan, const HostStream& stream)
        : socket_(socket), plan_(plan), stream_(stream)
    {
        if (!plan.v4.empty())
            next_ = plan.v4.front().first;
    }

    // Opens the sockets; a failure is the scan's.
    std::optional<NetlinkError> open(ScanResult& result, SweepClock::time_point end)
    {
        udp_.reset(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_UDP));
        if (udp_.get() < 0 && !plan_.v4.empty())
            return NetlinkError{platform::rtnl::NetlinkFailure::Socket, errno, "cannot open a UDP socket"};
        // Only to hosts on a link of ours: never through a gateway, whatever the routes say.
        int on = 1;
        setsockopt(udp_.get(), SOL_SOCKET, SO_DONTROUTE, &on, sizeof on);
        if (plan_.v6Ifindex != 0) {
            if (std::optional<std::string> problem = echo_.echoAllNodes(plan_.v6Ifindex))
                result.notes.push_back("IPv6 neighbours of " + plan_.v6Dev + " not scanned: " + *problem);
            else
                echoEnd_ = std::min(end, SweepClock::now() + kEchoWindow);
        }
        return std::nullopt;
    }

    std::optional<TargetKey> next() override
    {
        if (!advance())
            return std::nullopt;
        return TargetKey{v4(next_), 0};
    }

    SendOutcome send(const TargetKey& key) override
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(9);
        to.sin_addr.s_addr = key.address.v4NetworkOrder();
        for (;;) {
            if (sendto(udp_.get(), "", 0, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0)
                break;
            if (errno == EINTR)
                continue;
            // A full queue or neighbour table: this address waits for the next turn.
            if (errno == EAGAIN || errno == ENOBUFS)
                return SendOutcome::Later;
            // Anything else (not directly connected, refused by a filter) is this address's answer.
            const auto at = targets_.find(key);
            if (at != targets_.end() && !at->second.entry)
                targets_.erase(at);
            ++next_;
            return SendOutcome::Done;
        }
        targets_[key].stage = Stage::Sent;
        if (room_)
            --*room_;
        ++next_;
        return SendOutcome::Sent;
    }

    void take(const Neighbour& n, TargetSweep& sweep) override
    {
        const auto at = find(n);
        if (at == targets_.end() || !unsettled(at->second.stage))
            return;
        Target& target = at->second;
        if (n.isHost())
            target.entry = n;
        else if (n.state & NUD_FAILED)
            target.entry.reset();
        // An IPv6 neighbour has answered the echo already; its MAC is all that is missing.
        const bool v6 = n.address.family == AF_INET6;
        if (confirmed(n) || (v6 && n.isHost())) {
            settle(sweep, *at, Stage::Answered);
        } else if ((n.state & NUD_FAILED) && target.stage == Stage::Sent) {
            settle(sweep, *at, Stage::Failed);
            targets_.erase(at);
        }
    }

    // What the table confirms already needs no datagram; lost notifications may have held answers.
    std::optional<NetlinkError> resync(TargetSweep& sweep) override
    {
        std::vector<Neighbour> table;
        if (std::optional<NetlinkError> error = socket_.dumpNeighbours(0, table))
            return error;
        for (const Neighbour& n : table)
            take(n, sweep);
        return std::nullopt;
    }

    // Past its time: the answer it has is all it gets.
    void expired(const TargetKey& key) override
    {
        const auto at = targets_.find(key);
        if (at == targets_.end())
            return;
        at->second.stage = Stage::TimedOut;
        emit(*at);
        if (!at->second.entry)
            targets_.erase(at);
    }

    std::optional<SweepClock::time_point> full(SweepClock::time_point now) override
    {
        if (now - roomRead_ >= kRoomCheck)
            readRoom(now);
        if (!room_ || *room_ > 0)
            return std::nullopt;
        return roomRead_ + kRoomCheck;
    }

    int listenFd() const override { return echo_.fd(); }
    SweepClock::time_point listenEnd() const override { return echoEnd_; }

    void heard(TargetSweep& sweep) override
    {
        sources_.clear();
        echo_.takeReplies(sources_);
        for (const cli::HostAddress& source : sources_) {
            const TargetKey key{source.address, plan_.v6Ifindex};
            if (plan_.isOwn(source.address) || targets_.contains(key))
                continue;
            const auto at = targets_.emplace(key, Target{source.scope, Stage::Sent, {}, false}).first;
            sweep.waitFor(key);
            std::optional<Neighbour> entry;
            if (!socket_.getNeighbour(source.address, plan_.v6Ifindex, entry) && entry && entry->isHost()) {
                take(*entry, sweep);
                continue;
            }
            // No entry yet: a datagram makes the kernel solicit it.
            if (sendDiscardDatagram(source)) {
                settle(sweep, *at, Stage::Failed);
                targets_.erase(at);
            }
        }
    }

    // What is known when the time is up or a signal came: hosts whose entry the kernel has not
    // confirmed yet go out with the state they are in.
    void finish(ScanResult& result)
    {
        for (auto& target : targets_) {
            if (!target.second.entry)
                continue;
            if (stream_)
                emit(target);
            else
                result.hosts.push_back(answerOf(target));
        }
        result.answered = stream_ ? answered_ : result.hosts.size();
    }

private:
    using Targets = std::map<TargetKey, Target>;

    static IpAddress v4(std::uint64_t address) { return IpAddress::v4(htonl(static_cast<std::uint32_t>(address))); }

    Targets::iterator find(const Neighbour& n)
    {
        if (n.address.family == AF_INET) {
            const TargetKey key{n.address, 0};
            const auto at = targets_.find(key);
            if (at != targets_.end() || !n.isHost() || !plan_.asks(ntohl(n.address.v4NetworkOrder())))
                return at;
            // An address not asked for yet that another has resolved: it needs no datagram.
            return targets_.emplace(key, Target{}).first;
        }
        if (n.address.family == AF_INET6 && n.ifindex == plan_.v6Ifindex)
            return targets_.find({n.address, plan_.v6Ifindex});
        return targets_.end();
    }

    void settle(TargetSweep& sweep, Targets::value_type& target, Stage stage)
    {
        sweep.settle(target.first);
        target.second.stage = stage;
        if (stage != Stage::Failed)
            emit(target);
    }

    HostAnswer answerOf(const Targets::value_type& target) const
    {
        HostAnswer answer;
        answer.query = target.first.address.text();
        answer.address = target.first.address;
        answer.dev = interfaceName(target.second.entry->ifindex);
        takeNeighbour(*target.second.entry, answer);
        return answer;
    }

    // A settled host goes out at once when the answers are streamed.
    void emit(Targets::value_type& target)
    {
        if (!stream_ || !target.second.entry || target.second.streamed)
            return;
        target.second.streamed = true;
        ++answered_;
        stream_(answerOf(target));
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
            const IpAddress address = v4(next_);
            const auto at = targets_.find({address, 0});
            if (!plan_.isOwn(address) && (at == targets_.end() || at->second.stage == Stage::Waiting))
                return true;
            ++next_;
        }
        return false;
    }

    void readRoom(SweepClock::time_point now)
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

    platform::rtnl::RouteSocket& socket_;
    const ScanPlan& plan_;
    const HostStream& stream_;
    Targets targets_;
    std::size_t span_ = 0;     // the span of the next IPv4 address to send to
    std::uint64_t next_ = 0;   // that address, host order (one past the end of a span's last)
    platform::UniqueFd udp_;
    EchoSocket echo_;
    SweepClock::time_point echoEnd_ = SweepClock::time_point::min();
    std::vector<cli::HostAddress> sources_;
    std::size_t answered_ = 0;
    // Entries the table takes before the kernel starts collecting real ones; unknown: the window alone.
    std::optional<std::uint32_t> room_;
    SweepClock::time_point roomRead_{};
};

}  // namespace

std::optional<NetlinkError> runScan(platform::rtnl::RouteSocket& socket, const ScanPlan& plan,
                                    std::optional<std::chrono::milliseconds> deadline, const HostStream& stream,
                                    ScanResult& result)
{
    SubnetTargets targets(socket, plan, stream);
    SweepPace pace;
    pace.interval = kScanInterval;
    pace.window = kScanWindow;
    pace.wait = kAnswerWait;
    if (deadline)
        pace.end = SweepClock::now() + *deadline;
    if (std::optional<NetlinkError> error = targets.open(result, pace.end))
        return error;
    TargetSweep sweep(targets, pace);
    if (std::optional<NetlinkError> error = sweep.run())
        return error;
    result.stoppedBy = sweep.stoppedBy();
    targets.finish(result);
    return std::nullopt;
}

}  // namespace quistral
