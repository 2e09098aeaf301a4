// The sweep's side of the target loop: a cursor over the plan's spans, one UDP datagram to each
// address, the entries that hold a MAC, and the IPv6 neighbours that answer the echo to all nodes
// or a solicitation (NeighbourDiscovery). An entry
// counts as answered once the kernel confirms it (REACHABLE, or a static entry) and as failed when
// its resolution fails; an entry that holds an unconfirmed MAC when its time is up is listed with
// the state it is in.
#include "cli/quistral/subnet_scan.h"

#include "cli/quistral/address_cursor.h"
#include "cli/quistral/host_lookup.h"
#include "cli/quistral/neighbour_discovery.h"
#include "cli/quistral/scan_progress.h"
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
    Stage stage = Stage::Waiting;
    std::optional<Neighbour> entry;  // the last entry seen holding a MAC
    bool streamed = false;
    // IPv6: the address answered the echo, so any MAC settles it; one solicited only because the
    // table knew it must answer itself, or it is no host of the scan.
    bool echoed = false;
};

// A host (Neighbour::isHost, the rule of every mode) that the kernel has confirmed.
bool confirmed(const Neighbour& n)
{
    return n.isHost() && (n.state & (NUD_REACHABLE | NUD_PERMANENT));
}

// Each datagram waits in the kernel, charged to its socket's send buffer, until its address is
// resolved or fails: the default buffer holds about 280 empty ones, for three seconds each. So the
// sweep spreads them over sockets of its own, one more whenever those open are full.
constexpr std::size_t kSendSockets = 32;

// Only to hosts on a link of ours: never through a gateway, whatever the routes say.
platform::UniqueFd openDatagramSocket()
{
    platform::UniqueFd fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_UDP));
    int on = 1;
    if (fd.get() >= 0)
        setsockopt(fd.get(), SOL_SOCKET, SO_DONTROUTE, &on, sizeof on);
    return fd;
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
    SubnetTargets(platform::rtnl::RouteSocket& socket, const ScanPlan& plan, platform::packet::RawSockets& raw,
                  const HostStream& stream, ScanProgress* progress)
        : socket_(socket), plan_(plan), raw_(raw), stream_(stream), cursor_(plan.v4), progress_(progress),
          total_(plan.v4Count())
    {
    }

    // Opens the sockets; a failure is the scan's.
    std::optional<NetlinkError> open(SweepClock::time_point end, std::chrono::milliseconds wait)
    {
        if (!plan_.v4.empty()) {
            udp_.push_back(openDatagramSocket());
            if (udp_.back().get() < 0)
                return NetlinkError{platform::rtnl::NetlinkFailure::Socket, errno, "cannot open a UDP socket"};
        }
        end_ = end;
        wait_ = wait;
        return std::nullopt;
    }

    std::optional<TargetKey> next() override
    {
        if (!advance())
            return std::nullopt;
        return TargetKey{v4(*cursor_.current()), 0};
    }

    SendOutcome send(const TargetKey& key) override
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(9);
        to.sin_addr.s_addr = key.address.v4NetworkOrder();
        for (std::size_t tried = 0;;) {
            if (sendto(udp_[current_].get(), "", 0, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0)
                break;
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN && ++tried < udp_.size()) {
                current_ = (current_ + 1) % udp_.size();
                continue;
            }
            if (errno == EAGAIN && udp_.size() < kSendSockets) {
                if (platform::UniqueFd more = openDatagramSocket(); more.get() >= 0) {
                    udp_.push_back(std::move(more));
                    current_ = udp_.size() - 1;
                    continue;
                }
            }
            // Every socket full, or the neighbour table: this address waits for the next turn.
            if (errno == EAGAIN || errno == ENOBUFS || errno == EMFILE || errno == ENFILE)
                return SendOutcome::Later;
            // Anything else (not directly connected, refused by a filter) is this address's answer.
            const auto at = targets_.find(key);
            if (at != targets_.end() && !at->second.entry)
                targets_.erase(at);
            step();
            return SendOutcome::Done;
        }
        targets_[key].stage = Stage::Sent;
        if (room_)
            --*room_;
        step();
        return SendOutcome::Sent;
    }

    void take(const Neighbour& n, TargetSweep& sweep) override
    {
        const auto at = find(n);
        if (at == targets_.end() || !unsettled(at->second.stage))
            return;
        Target& target = at->second;
        // An IPv6 address asked for only because the table knew it counts when it answers, and
        // what the table says of it meanwhile is no answer.
        if (n.address.family == AF_INET6 && !target.echoed && !confirmed(n))
            return;
        if (n.isHost())
            target.entry = n;
        else if (n.state & NUD_FAILED)
            target.entry.reset();
        // An IPv6 neighbour that has answered the echo already lacks only its MAC.
        if (confirmed(n) || (target.echoed && n.isHost())) {
            settle(sweep, *at, Stage::Answered);
        } else if ((n.state & NUD_FAILED) && target.stage == Stage::Sent) {
            settle(sweep, *at, Stage::Failed);
            targets_.erase(at);
        }
    }

    // What the table confirms already needs no datagram; lost notifications may have held answers.
    // The first read also starts the IPv6 part, which solicits the addresses the table knows.
    std::optional<NetlinkError> resync(TargetSweep& sweep) override
    {
        std::vector<Neighbour> table;
        if (std::optional<NetlinkError> error = socket_.dumpNeighbours(0, table))
            return error;
        for (const Neighbour& n : table)
            take(n, sweep);
        if (plan_.v6Ifindex != 0 && !v6Started_)
            startV6(table, sweep);
        return std::nullopt;
    }

    // Past its time: the answer it has is all it gets.
    void expired(const TargetKey& key) override
    {
        const auto at = targets_.find(key);
        if (at == targets_.end())
            return;
        if (key.address.family == AF_INET6)
            --v6Waiting_;
        at->second.stage = Stage::TimedOut;
        emit(*at);
        if (!at->second.entry)
            targets_.erase(at);
    }

    std::optional<SweepClock::time_point> full(SweepClock::time_point now, std::size_t waiting) override
    {
        if (now - roomRead_ >= kRoomCheck)
            readRoom(now);
        if (room_ ? *room_ > 0 : waiting < kScanWindow)
            return std::nullopt;
        return roomRead_ + kRoomCheck;
    }

    void tick(SweepClock::time_point now, const SweepCounts& counts) override
    {
        if (progress_)
            progress_->update(now, counts.sent, found_, total_ - passed_ + counts.waiting);
    }

    int listenFd() const override { return discovery_.fd(); }
    // Advertisements come for as long as an IPv6 target is waited for.
    SweepClock::time_point listenEnd() const override
    {
        return discovery_.raw() && v6Waiting_ > 0 ? std::max(echoEnd_, v6Until_) : echoEnd_;
    }

    void heard(TargetSweep& sweep) override
    {
        replies_.clear();
        discovery_.take(replies_);
        const bool echoing = SweepClock::now() < echoEnd_;
        for (const NeighbourReply& reply : replies_) {
            const TargetKey key{reply.address, plan_.v6Ifindex};
            if (plan_.isOwn(reply.address))
                continue;
            const auto at = targets_.find(key);
            if (reply.advertisement) {
                if (at == targets_.end() || !unsettled(at->second.stage))
                    continue;
                // What the kernel makes of an advertisement that answers its own solicitation.
                Neighbour entry;
                entry.address = reply.address;
                entry.ifindex = plan_.v6Ifindex;
                entry.hasLinkAddress = true;
                entry.linkAddress = reply.mac;
                entry.state = NUD_REACHABLE;
                if (!entry.isHost())
                    continue;
                at->second.entry = entry;
                settle(sweep, *at, Stage::Answered);
                continue;
            }
            if (!echoing)
                continue;
            // One the table knew was solicited already; its advertisement or entry settles it.
            if (at != targets_.end()) {
                at->second.echoed = true;
                continue;
            }
            const auto added = addV6(key, true, sweep);
            std::optional<Neighbour> entry;
            if (!socket_.getNeighbour(reply.address, plan_.v6Ifindex, entry) && entry && entry->isHost()) {
                take(*entry, sweep);
                continue;
            }
            // No MAC yet: ask for one.
            if (discovery_.resolve(reply.address)) {
                settle(sweep, *added, Stage::Failed);
                targets_.erase(added);
            }
        }
    }

    // What is known when the time is up or a signal came: hosts whose entry the kernel has not
    // confirmed yet go out with the state they are in.
    void finish(ScanResult& result)
    {
        if (v6Problem_) {
            result.notes.push_back("IPv6 neighbours of " + plan_.v6Dev + " not scanned: " + *v6Problem_);
            result.incomplete = true;
        }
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

    void startV6(const std::vector<Neighbour>& table, TargetSweep& sweep)
    {
        v6Started_ = true;
        std::vector<IpAddress> solicited;
        v6Problem_ = discovery_.start(socket_, plan_.v6Ifindex, std::move(raw_.icmp6), raw_.capable, table,
                                      plan_.own, solicited);
        if (!v6Problem_)
            echoEnd_ = std::min(end_, SweepClock::now() + kEchoWindow);
        for (const IpAddress& address : solicited)
            addV6({address, plan_.v6Ifindex}, false, sweep);
    }

    Targets::iterator addV6(const TargetKey& key, bool echoed, TargetSweep& sweep)
    {
        const auto at = targets_.emplace(key, Target{Stage::Sent, {}, false, echoed}).first;
        sweep.waitFor(key);
        ++v6Waiting_;
        v6Until_ = SweepClock::now() + wait_;
        return at;
    }

    void settle(TargetSweep& sweep, Targets::value_type& target, Stage stage)
    {
        if (target.first.address.family == AF_INET6 && unsettled(target.second.stage))
            --v6Waiting_;
        sweep.settle(target.first);
        target.second.stage = stage;
        found_ += stage == Stage::Answered;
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
        for (std::optional<std::uint32_t> next; (next = cursor_.current());) {
            const IpAddress address = v4(*next);
            const auto at = targets_.find({address, 0});
            if (!plan_.isOwn(address) && (at == targets_.end() || at->second.stage == Stage::Waiting))
                return true;
            step();
        }
        return false;
    }

    // The cursor passes an address: sent to, or needing no datagram.
    void step()
    {
        cursor_.step();
        ++passed_;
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
    platform::packet::RawSockets& raw_;
    const HostStream& stream_;
    Targets targets_;
    AddressCursor cursor_;     // at the next IPv4 address to send to
    std::vector<platform::UniqueFd> udp_;
    std::size_t current_ = 0;  // the socket the next datagram goes on
    SweepClock::time_point end_ = SweepClock::time_point::max();
    NeighbourDiscovery discovery_;
    bool v6Started_ = false;
    std::optional<std::string> v6Problem_;  // why the IPv6 part could not run
    std::size_t v6Waiting_ = 0;             // IPv6 targets still waited for
    SweepClock::time_point v6Until_{};      // the last one's deadline
    std::chrono::milliseconds wait_{0};
    SweepClock::time_point echoEnd_ = SweepClock::time_point::min();
    std::vector<NeighbourReply> replies_;
    std::size_t answered_ = 0;
    ScanProgress* progress_;
    std::uint64_t total_;       // the addresses of the spans
    std::uint64_t passed_ = 0;  // those the cursor has passed
    std::uint64_t found_ = 0;   // hosts settled as answered
    // Entries the table takes before the kernel starts collecting real ones; unknown: the window alone.
    std::optional<std::uint32_t> room_;
    SweepClock::time_point roomRead_{};
};

}  // namespace

std::optional<NetlinkError> runScan(platform::rtnl::RouteSocket& socket, const ScanPlan& plan,
                                    std::optional<std::chrono::milliseconds> deadline,
                                    platform::packet::RawSockets& raw, const HostStream& stream,
                                    ScanProgress* progress, ScanResult& result)
{
    SubnetTargets targets(socket, plan, raw, stream, progress);
    SweepPace pace;
    pace.interval = kScanInterval;
    pace.wait = kAnswerWait;
    if (deadline)
        pace.end = SweepClock::now() + *deadline;
    if (std::optional<NetlinkError> error = targets.open(pace.end, pace.wait))
        return error;
    TargetSweep sweep(targets, pace);
    if (std::optional<NetlinkError> error = sweep.run())
        return error;
    result.stoppedBy = sweep.stoppedBy();
    targets.finish(result);
    return std::nullopt;
}

}  // namespace quistral
