// NeighbourMonitor on the kernel: the changes it reports, in order, removals, a failed resolution,
// the deadline, messages that are not the kernel's; and the state names as `ip -j neigh` prints them.
#include "platform/rtnl/neighbour_monitor.h"

#include "platform/rtnl/neighbour_state.h"
#include "tests/rtnl/netlink_bytes.h"
#include "tests/support/net/test_namespace.h"

#include <gtest/gtest.h>

#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using platform::rtnl::IpAddress;
using platform::rtnl::LinkChange;
using platform::rtnl::MacAddress;
using platform::rtnl::Neighbour;
using platform::rtnl::NeighbourChange;
using platform::rtnl::NeighbourMonitor;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Checks the names of neighbour states, then runs NeighbourMonitor against the real kernel in a
// network namespace of its own. The fixture builds a veth pair and opens the monitor inside that
// namespace; the tests change entries with ip commands and collect the reports through until(),
// which keeps calling receive() until a wanted change or the deadline comes. holding() says what
// to wait for, and of() picks out the changes of one address. The monitor must be open before a
// change is made, since a notification sent earlier does not reach it.
struct StateNamesCase {
    std::uint16_t state;
    std::vector<std::string_view> names;
};

class StateNamesTest : public testing::TestWithParam<StateNamesCase> {};

TEST_P(StateNamesTest, NamesEachBitInBitOrder)
{
    EXPECT_EQ(platform::rtnl::neighbourStateNames(GetParam().state), GetParam().names);
}

// Names come from the lowest bit up, so STALE (0x04) precedes PERMANENT (0x80). In the last case
// 0x100 lies above the highest named bit and adds no name.
INSTANTIATE_TEST_SUITE_P(
    Bits, StateNamesTest,
    testing::Values(StateNamesCase{0, {}}, StateNamesCase{NUD_INCOMPLETE, {"INCOMPLETE"}},
                    StateNamesCase{NUD_REACHABLE, {"REACHABLE"}}, StateNamesCase{NUD_STALE, {"STALE"}},
                    StateNamesCase{NUD_DELAY, {"DELAY"}}, StateNamesCase{NUD_PROBE, {"PROBE"}},
                    StateNamesCase{NUD_FAILED, {"FAILED"}}, StateNamesCase{NUD_NOARP, {"NOARP"}},
                    StateNamesCase{NUD_PERMANENT, {"PERMANENT"}},
                    StateNamesCase{NUD_STALE | NUD_PERMANENT, {"STALE", "PERMANENT"}},
                    StateNamesCase{NUD_INCOMPLETE | NUD_NOARP | 0x100, {"INCOMPLETE", "NOARP"}}));

// Without a socket there is nothing to wait on, and receive has to say so with EBADF: an empty
// success would look like a network where nothing changed.
TEST(NeighbourMonitorTest, ReceivesOnlyWhenOpen)
{
    NeighbourMonitor monitor;
    std::vector<NeighbourChange> changes;
    bool overrun = true;
    const auto error = monitor.receive(Clock::now() + 10ms, changes, overrun);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->err, EBADF);
    EXPECT_TRUE(changes.empty());
}

// A namespace with one veth pair, mon0 and mon1, both up, and the monitor subscribed inside it.
class MonitorKernelTest : public testing::Test {
protected:
    // Runs once, before the first fixture object exists, and so before ns_ makes a namespace.
    static void SetUpTestSuite() { qntest::requireNamespaces(); }

    void SetUp() override
    {
        ns_.ip("link add mon0 type veth peer name mon1");
        ns_.ip("link set mon0 up");
        // A veth end has carrier only while its peer is up too, so both are raised even where a
        // test uses one.
        ns_.ip("link set mon1 up");
        ns_.ip("addr add 10.66.0.1/24 dev mon0");
        // nodad skips duplicate address detection, so the address is usable at once and not
        // tentative first.
        ns_.ip("-6 addr add fd66::1/64 dev mon0 nodad");
        // A socket belongs to the network namespace it is created in, and interface names are
        // looked up in the current one, so the lookups and open() have to run inside.
        qntest::InNamespace inside(ns_);
        ifindex0_ = if_nametoindex("mon0");
        ifindex1_ = if_nametoindex("mon1");
        // Opened last, so the notifications of the setup commands above are not queued for the
        // tests.
        ASSERT_FALSE(monitor_.open().has_value());
    }

    // Every change received until one satisfies last (included) or the timeout; each receive
    // that comes back with nothing must have waited until its deadline.
    std::vector<NeighbourChange> until(const std::function<bool(const NeighbourChange&)>& last,
                                       std::chrono::milliseconds timeout)
    {
        const Clock::time_point deadline = Clock::now() + timeout;
        std::vector<NeighbourChange> changes;
        while (Clock::now() < deadline) {
            // receive appends to changes, so this index marks where the new batch begins.
            const std::size_t before = changes.size();
            bool overrun = false;
            const auto error = monitor_.receive(deadline, changes, overrun);
            // The streamed message is evaluated only when the check fails, that is when error
            // holds a value, so the dereference is valid.
            EXPECT_FALSE(error.has_value()) << platform::rtnl::describe(*error);
            EXPECT_FALSE(overrun);
            if (error)
                break;
            if (changes.size() == before) {
                EXPECT_GE(Clock::now(), deadline) << "receive came back early with nothing";
            }
            // Only the new batch is searched, as earlier ones have been already. Changes behind
            // the match in the same batch stay in the result.
            if (std::any_of(changes.begin() + static_cast<long>(before), changes.end(), last))
                break;
        }
        return changes;
    }

    // Settled has to include failure as well as success: ReportsAnEntryWhoseResolutionFails waits
    // with this predicate too.
    static std::function<bool(const NeighbourChange&)> holding(const char* address)
    {
        // Dereferenced unchecked, so callers must pass a valid address literal. The lambda
        // outlives this call and therefore captures the value by copy.
        const IpAddress wanted = *IpAddress::parse(address);
        return [wanted](const NeighbourChange& c) {
            return !c.removed && c.neighbour.address == wanted && c.neighbour.settled();
        };
    }

    // The changes of one address, in the order they came.
    static std::vector<NeighbourChange> of(const std::vector<NeighbourChange>& changes, const char* address)
    {
        std::vector<NeighbourChange> picked;
        // copy_if keeps the order, which the tests rely on when they take front() as the first
        // report and back() as the last.
        std::copy_if(changes.begin(), changes.end(), std::back_inserter(picked),
                     [&](const NeighbourChange& c) { return c.neighbour.address == *IpAddress::parse(address); });
        return picked;
    }

    // Declared before monitor_, so it is destroyed after it: the monitor goes away while the
    // namespace is still there.
    qntest::TestNamespace ns_{"mon"};
    NeighbourMonitor monitor_;
    std::uint32_t ifindex0_ = 0;
    std::uint32_t ifindex1_ = 0;
};

TEST_F(MonitorKernelTest, ReportsEachChangeInTheOrderItHappened)
{
    ns_.ip("neigh replace 10.66.0.7 dev mon0 nud incomplete");
    // On the other interface, so a monitor that reported one fixed ifindex would be caught.
    ns_.ip("neigh replace 10.66.0.8 lladdr 02:00:00:00:00:08 dev mon1 nud reachable");
    ns_.ip("neigh replace 10.66.0.7 lladdr 02:00:00:00:00:07 dev mon0 nud reachable");
    const auto changes = until(holding("10.66.0.7"), 2s);

    // The entry while it is incomplete, if the kernel announces it, holds no address yet.
    const auto seven = of(changes, "10.66.0.7");
    ASSERT_FALSE(seven.empty());
    // Leaves out the last element, the settled one that ended the wait. With a single report the
    // loop does not run.
    for (std::size_t i = 0; i + 1 < seven.size(); ++i)
        EXPECT_FALSE(seven[i].neighbour.settled());
    EXPECT_EQ(seven.back().neighbour.ifindex, ifindex0_);
    EXPECT_EQ(seven.back().neighbour.linkAddress, *MacAddress::parse("02:00:00:00:00:07"));
    EXPECT_TRUE(seven.back().neighbour.state & NUD_REACHABLE);

    const auto eight = of(changes, "10.66.0.8");
    ASSERT_EQ(eight.size(), 1u);
    EXPECT_EQ(eight[0].neighbour.ifindex, ifindex1_);
    EXPECT_EQ(eight[0].neighbour.linkAddress, *MacAddress::parse("02:00:00:00:00:08"));
    // The last change received is the one that was made last.
    EXPECT_EQ(changes.back().neighbour.address, *IpAddress::parse("10.66.0.7"));
}

TEST_F(MonitorKernelTest, ReportsIpv6EntriesAndRemovals)
{
    ns_.ip("-6 neigh replace fd66::9 lladdr 02:00:00:00:00:09 dev mon0 nud stale");
    ns_.ip("-6 neigh del fd66::9 dev mon0");
    const auto changes = until([](const NeighbourChange& c) { return c.removed; }, 2s);
    const auto nine = of(changes, "fd66::9");
    // At least two and not exactly two, which leaves room for reports between the entry's making
    // and its removal.
    ASSERT_GE(nine.size(), 2u);
    EXPECT_FALSE(nine.front().removed);
    EXPECT_EQ(nine.front().neighbour.linkAddress, *MacAddress::parse("02:00:00:00:00:09"));
    EXPECT_TRUE(nine.back().removed);
    EXPECT_EQ(nine.back().neighbour.ifindex, ifindex0_);
}

// The kernel announces a failed entry when its resolution gives up, not when one is added as
// failed; so make it try: one datagram to an address that nobody holds, with short retries.
TEST_F(MonitorKernelTest, ReportsAnEntryWhoseResolutionFails)
{
    // These settings belong to a network namespace, so the writing shell has to run inside it. Two
    // requests 100 ms apart give up after about 200 ms, far within the 3 s waited below.
    const auto set = qntest::run("ip netns exec " + ns_.name()
                                  + " sh -c 'echo 100 > /proc/sys/net/ipv4/neigh/mon0/retrans_time_ms"
                                    " && echo 2 > /proc/sys/net/ipv4/neigh/mon0/mcast_solicit' 2>&1");
    ASSERT_EQ(set.status, 0) << set.output;
    {
        qntest::InNamespace inside(ns_);
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(9);
        // The value is already in network byte order, so it takes no htonl, unlike the port above.
        to.sin_addr.s_addr = IpAddress::parse("10.66.0.5")->v4NetworkOrder();
        // An empty datagram still needs the neighbour's link address, so it starts the resolution.
        // The call succeeds with 0 bytes sent, because the outcome of the resolution comes later.
        EXPECT_EQ(sendto(fd, "", 0, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
        close(fd);
    }
    const auto changes = until(holding("10.66.0.5"), 3s);
    const auto five = of(changes, "10.66.0.5");
    ASSERT_FALSE(five.empty());
    EXPECT_TRUE(five.back().neighbour.state & NUD_FAILED);
    EXPECT_FALSE(five.back().neighbour.state & NUD_INCOMPLETE);
}

TEST_F(MonitorKernelTest, WaitsUntilTheDeadlineWhenNothingChanges)
{
    const auto start = Clock::now();
    // The predicate is never true, so time alone ends the wait; a change that does arrive only
    // makes the loop go round again.
    const auto changes = until([](const NeighbourChange&) { return false; }, 300ms);
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, 300ms);
    EXPECT_LT(waited, 2s);
    // Asks about one untouched address and not for an empty list, as the kernel may report entries
    // of its own accord.
    EXPECT_TRUE(of(changes, "10.66.0.6").empty());
}

// Anyone may send to the monitor's port; a forged entry must not pass for the kernel's.
TEST_F(MonitorKernelTest, TakesOnlyTheKernelsMessages)
{
    // Port ids are per network namespace, so the forger must be in the monitor's to reach it.
    qntest::InNamespace inside(ns_);
    sockaddr_nl monitorAddress{};
    socklen_t length = sizeof monitorAddress;
    ASSERT_EQ(getsockname(monitor_.fd(), reinterpret_cast<sockaddr*>(&monitorAddress), &length), 0);
    // The kernel sends from port 0, while this socket gets a port id of its own. That is the
    // difference the monitor has to notice.
    const int forger = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    ASSERT_GE(forger, 0);
    ndmsg header{};
    header.ndm_family = AF_INET;
    // A real interface and a plausible state, so the entry's contents give no ground for dropping
    // it.
    header.ndm_ifindex = static_cast<int>(ifindex0_);
    header.ndm_state = NUD_REACHABLE;
    const std::uint8_t dst[4] = {10, 66, 0, 3};
    const std::uint8_t mac[6] = {2, 0, 0, 0, 0, 3};
    const auto forged = qntest::MessageBuilder(RTM_NEWNEIGH, 0, 0, 0)
                            .family(header)
                            .attribute(NDA_DST, dst)
                            .attribute(NDA_LLADDR, mac)
                            .bytes();
    EXPECT_EQ(sendto(forger, forged.data(), forged.size(), 0, reinterpret_cast<const sockaddr*>(&monitorAddress),
                     sizeof monitorAddress),
              static_cast<ssize_t>(forged.size()));
    close(forger);
    // A genuine change sent after the forged one serves as a marker: once it has arrived, the
    // forged entry would have been reported too if it had been accepted.
    ns_.ip("neigh replace 10.66.0.4 lladdr 02:00:00:00:00:04 dev mon1 nud permanent");
    const auto changes = until(holding("10.66.0.4"), 2s);
    ASSERT_EQ(of(changes, "10.66.0.4").size(), 1u);
    EXPECT_TRUE(of(changes, "10.66.0.3").empty());
}

// A monitor that follows links is told of one added, renamed and removed, between the neighbour
// changes; the room of its socket is what rmem_max allows (32 MiB at most), of the other 1 MiB.
TEST_F(MonitorKernelTest, FollowsLinksWhenAskedAndHasRoomForABurst)
{
    NeighbourMonitor links;
    {
        qntest::InNamespace inside(ns_);
        ASSERT_FALSE(links.open(NeighbourMonitor::Links::Followed, platform::rtnl::RouteSocket::Room::Most).has_value());
    }
    long rmemMax = 0;
    std::ifstream("/proc/sys/net/core/rmem_max") >> rmemMax;
    ASSERT_GT(rmemMax, 0);
    // The kernel doubles the size asked for to cover its bookkeeping, hence the factor 2. With
    // rmem_max at 212992 both sockets report 425984; with it at 64 MiB this one reports 64 MiB and
    // the other 2 MiB.
    EXPECT_EQ(links.receiveRoom(), 2 * std::min(rmemMax, 32L << 20));
    EXPECT_EQ(monitor_.receiveRoom(), 2 * std::min(rmemMax, 1L << 20));

    ns_.ip("link add mon2 type veth peer name mon4");
    ns_.ip("link set mon2 name mon3");
    ns_.ip("neigh replace 10.66.0.2 lladdr 02:00:00:00:00:02 dev mon0 nud permanent");
    ns_.ip("link del mon3");
    std::vector<NeighbourChange> changes;
    std::vector<LinkChange> seen;
    const Clock::time_point deadline = Clock::now() + 3s;
    const auto removedMon3 = [](const LinkChange& c) { return c.removed && c.link.name == "mon3"; };
    // seen grows over the rounds and is searched whole each time, so the removal ends the loop
    // whichever batch brought it.
    while (Clock::now() < deadline && std::none_of(seen.begin(), seen.end(), removedMon3)) {
        bool overrun = false;
        const auto error = links.receive(deadline, changes, seen, overrun);
        ASSERT_FALSE(error.has_value()) << platform::rtnl::describe(*error);
        EXPECT_FALSE(overrun);
    }
    // The changes of the link made as mon2 (its peer's are there too).
    const auto made = std::find_if(seen.begin(), seen.end(), [](const LinkChange& c) { return c.link.name == "mon2"; });
    ASSERT_NE(made, seen.end());
    std::vector<std::string> names;
    for (const LinkChange& change : seen) {
        // The index survives a rename, so it collects the reports under both names and leaves out
        // the peer mon4. The result reads like +mon2, +mon3, -mon3, possibly with repeats.
        if (change.link.index == made->link.index)
            names.push_back((change.removed ? "-" : "+") + change.link.name);
    }
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names.front(), "+mon2");
    EXPECT_NE(std::find(names.begin(), names.end(), "+mon3"), names.end());
    EXPECT_EQ(names.back(), "-mon3");
    EXPECT_EQ(of(changes, "10.66.0.2").size(), 1u);

    // The monitor that does not follow them hears of none.
    std::vector<LinkChange> unasked;
    bool overrun = false;
    // Emptied so that the count below covers what monitor_ reports and not what the other monitor
    // has added. The same neighbour change has been waiting in monitor_'s own socket.
    changes.clear();
    ASSERT_FALSE(monitor_.receive(Clock::now() + 100ms, changes, unasked, overrun).has_value());
    EXPECT_TRUE(unasked.empty());
    EXPECT_EQ(of(changes, "10.66.0.2").size(), 1u);
}

}  // namespace
