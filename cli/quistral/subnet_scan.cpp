// The sweep is one loop over two clocks, the next datagram's and the earliest deadline, around one
// poll of the notification socket (and the echo socket). An entry counts as answered once the kernel
// confirms it (REACHABLE, or a static entry) and as failed when its resolution fails; an entry that
// holds an unconfirmed MAC when its time is up is listed with the state it is in.
#include "cli/quistral/subnet_scan.h"

#include "cli/quistral/discard_probe.h"
#include "cli/quistral/echo_socket.h"
#include "cli/quistral/host_lookup.h"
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
};

// A host (Neighbour::isHost, the rule of every mode) that the kernel has confirmed.
bool confirmed(const Neighbour& n)
{
    return n.isHost() && (n.state & (NUD_REACHABLE | NUD_PERMANENT));
}

bool open(Stage stage)
{
    return stage == Stage::Waiting || stage == Stage::Sent;
}

class Sweep {
public:
    Sweep(platform::rtnl::RouteSocket& socket, const ScanPlan& plan, std::chrono::milliseconds timeout)
        : socket_(socket), plan_(plan), timeout_(timeout)
    {
        targets_.reserve(plan.v4.size());
        for (std::uint32_t a : plan.v4)
            targets_.push_back({IpAddress::v4(htonl(a)), 0, Stage::Waiting, {}, {}});
    }

    std::optional<NetlinkError> run(ScanResult& result);

private:
    Target* find(const Neighbour& n)
    {
        if (n.address.family == AF_INET) {
            const std::uint32_t a = ntohl(n.address.v4NetworkOrder());
            const auto at = std::lower_bound(plan_.v4.begin(), plan_.v4.end(), a);
            if (at == plan_.v4.end() || *at != a)
                return nullptr;
            return &targets_[static_cast<std::size_t>(at - plan_.v4.begin())];
        }
        if (n.address.family == AF_INET6 && n.ifindex == plan_.v6Ifindex) {
            for (std::size_t i = plan_.v4.size(); i < targets_.size(); ++i) {
                if (targets_[i].address == n.address)
                    return &targets_[i];
            }
        }
        return nullptr;
    }

    void take(const Neighbour& n)
    {
        Target* target = find(n);
        if (target == nullptr || !open(target->stage))
            return;
        if (n.isHost())
            target->entry = n;
        else if (n.state & NUD_FAILED)
            target->entry.reset();
        // An IPv6 neighbour has answered the echo already; its MAC is all that is missing.
        const bool v6 = n.address.family == AF_INET6;
        if (confirmed(n) || (v6 && n.isHost()))
            settle(*target, Stage::Answered);
        else if ((n.state & NUD_FAILED) && target->stage == Stage::Sent)
            settle(*target, Stage::Failed);
    }

    void settle(Target& target, Stage stage)
    {
        if (target.stage == Stage::Sent)
            --inFlight_;
        target.stage = stage;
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

    void send(Target& target, int fd)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(9);
        to.sin_addr.s_addr = target.address.v4NetworkOrder();
        for (;;) {
            if (sendto(fd, "", 0, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0)
                break;
            if (errno == EINTR)
                continue;
            // A full queue or neighbour table: this address waits for the next turn.
            if (errno == EAGAIN || errno == ENOBUFS)
                return;
            // Anything else (not directly connected, refused by a filter) is this address's answer.
            target.stage = Stage::Failed;
            ++next_;
            return;
        }
        target.stage = Stage::Sent;
        target.deadline = Clock::now() + timeout_;
        sent_.push_back(next_);
        ++inFlight_;
        ++next_;
    }

    void addV6Sources(std::vector<cli::HostAddress>& sources)
    {
        for (const cli::HostAddress& source : sources) {
            const bool own = std::find(plan_.own.begin(), plan_.own.end(), source.address) != plan_.own.end();
            const bool known = std::any_of(targets_.begin() + static_cast<std::ptrdiff_t>(plan_.v4.size()),
                                           targets_.end(), [&](const Target& t) { return t.address == source.address; });
            if (own || known)
                continue;
            targets_.push_back({source.address, source.scope, Stage::Sent, Clock::now() + timeout_, {}});
            sent_.push_back(targets_.size() - 1);
            ++inFlight_;
            std::optional<Neighbour> entry;
            if (!socket_.getNeighbour(source.address, plan_.v6Ifindex, entry) && entry && entry->isHost()) {
                take(*entry);
                continue;
            }
            // No entry yet: a datagram makes the kernel solicit it.
            if (sendDiscardDatagram(source))
                settle(targets_.back(), Stage::Failed);
        }
    }

    platform::rtnl::RouteSocket& socket_;
    const ScanPlan& plan_;
    std::chrono::milliseconds timeout_;
    std::vector<Target> targets_;  // the plan's IPv4 addresses in order, then IPv6 sources as they reply
    std::size_t next_ = 0;         // the next IPv4 address to send to
    // Targets in the order they were sent to, which is the order of their deadlines.
    std::deque<std::size_t> sent_;

    // Settles the targets whose time is up; the earliest deadline still waited for, or max().
    Clock::time_point expire(Clock::time_point now)
    {
        while (!sent_.empty()) {
            Target& target = targets_[sent_.front()];
            if (target.stage == Stage::Sent && target.deadline > now)
                return target.deadline;
            if (target.stage == Stage::Sent)
                settle(target, Stage::TimedOut);
            sent_.pop_front();
        }
        return Clock::time_point::max();
    }
    std::size_t inFlight_ = 0;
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
        const Clock::time_point now = Clock::now();
        // Past their time: the answers they have are all they get.
        const Clock::time_point earliest = expire(now);
        while (next_ < targets_.size() && next_ < plan_.v4.size() && targets_[next_].stage != Stage::Waiting)
            ++next_;
        const bool sending = next_ < plan_.v4.size();
        if (sending && inFlight_ < kScanWindow && nextSend <= now) {
            send(targets_[next_], udp.get());
            nextSend = std::max(nextSend + kScanInterval, now - kScanInterval);
            continue;
        }
        const bool listening = echo.fd() >= 0 && now < echoEnd;
        if (!sending && inFlight_ == 0 && !listening)
            break;
        Clock::time_point wake = earliest;
        if (sending && inFlight_ < kScanWindow)
            wake = std::min(wake, nextSend);
        if (listening)
            wake = std::min(wake, echoEnd);
        pollfd watched[2] = {{monitor.fd(), POLLIN, 0}, {echo.fd(), POLLIN, 0}};
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - now).count();
        const int ready = poll(watched, listening ? 2 : 1, static_cast<int>(std::clamp<long long>(wait, 0, 1000)));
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
    for (const Target& target : targets_) {
        if (!target.entry)
            continue;
        HostAnswer answer;
        answer.query = target.address.text();
        answer.address = target.address;
        answer.dev = interfaceName(target.entry->ifindex);
        takeNeighbour(*target.entry, answer);
        result.hosts.push_back(std::move(answer));
    }
    return std::nullopt;
}

}  // namespace

std::optional<NetlinkError> runScan(platform::rtnl::RouteSocket& socket, const ScanPlan& plan,
                                    std::chrono::milliseconds timeout, ScanResult& result)
{
    Sweep sweep(socket, plan, timeout);
    return sweep.run(result);
}

}  // namespace quistral
