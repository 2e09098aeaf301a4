// NeighbourMonitor on the kernel: notifications that end the wait, those that do not, the timeout;
// and the state names as `ip -j neigh` prints them.
#include "platform/rtnl/neighbour_monitor.h"

#include "tests/support/net/test_namespace.h"

#include <gtest/gtest.h>

#include <linux/neighbour.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using platform::rtnl::IpAddress;
using platform::rtnl::MacAddress;
using platform::rtnl::Neighbour;
using platform::rtnl::NeighbourMonitor;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Checks NeighbourMonitor against a real kernel in a private network namespace, after two tests
// that need none: the table of state names, and the wait on a monitor that was never opened. For
// the kernel tests the fixture creates the links and opens the monitor before the test body runs.
// A test can therefore make its changes first and call wait() afterwards, and wait() then reads
// what the kernel announced in between. Each test gets a namespace and a monitor of its own, so no
// notification carries over from one to the next.
struct StateNamesCase {
    std::uint16_t state;
    std::vector<std::string_view> names;
};

class StateNamesTest : public testing::TestWithParam<StateNamesCase> {};

TEST_P(StateNamesTest, NamesEachBitInBitOrder)
{
    EXPECT_EQ(platform::rtnl::neighbourStateNames(GetParam().state), GetParam().names);
}

// State 0 has no bits and so no names. 0x100 lies above the named bits and must be dropped without
// disturbing the others: INCOMPLETE (0x01), NOARP (0x40) and 0x100 together give just two names,
// lowest bit first.
INSTANTIATE_TEST_SUITE_P(
    Bits, StateNamesTest,
    testing::Values(StateNamesCase{0, {}}, StateNamesCase{NUD_INCOMPLETE, {"INCOMPLETE"}},
                    StateNamesCase{NUD_REACHABLE, {"REACHABLE"}}, StateNamesCase{NUD_STALE, {"STALE"}},
                    StateNamesCase{NUD_DELAY, {"DELAY"}}, StateNamesCase{NUD_PROBE, {"PROBE"}},
                    StateNamesCase{NUD_FAILED, {"FAILED"}}, StateNamesCase{NUD_NOARP, {"NOARP"}},
                    StateNamesCase{NUD_PERMANENT, {"PERMANENT"}},
                    StateNamesCase{NUD_STALE | NUD_PERMANENT, {"STALE", "PERMANENT"}},
                    StateNamesCase{NUD_INCOMPLETE | NUD_NOARP | 0x100, {"INCOMPLETE", "NOARP"}}));

TEST(NeighbourMonitorTest, WaitsOnlyWhenOpen)
{
    NeighbourMonitor monitor;
    std::optional<Neighbour> neighbour;
    // With no socket open the call must report EBADF as an error; an empty neighbour without an
    // error would look like a timeout.
    const auto error = monitor.waitResolved(*IpAddress::parse("10.1.2.3"), 0, 10ms, neighbour);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->err, EBADF);
}

// A namespace with one veth pair, mon0 and mon1, both up, and the monitor subscribed inside it.
class MonitorKernelTest : public testing::Test {
protected:
    static void SetUpTestSuite() { qntest::requireNamespaces(); }

    void SetUp() override
    {
        ns_.ip("link add mon0 type veth peer name mon1");
        ns_.ip("link set mon0 up");
        // A veth end has carrier only while its peer is up as well, so mon0 could send nothing if
        // mon1 stayed down.
        ns_.ip("link set mon1 up");
        ns_.ip("addr add 10.66.0.1/24 dev mon0");
        // nodad skips duplicate address detection, so the address is usable at once instead of
        // staying tentative for a while.
        ns_.ip("-6 addr add fd66::1/64 dev mon0 nodad");
        // From here to the end of SetUp the code runs inside the namespace: the names must be
        // looked up there, and a socket stays with the namespace it was created in. That is why
        // wait() can be called from outside later.
        qntest::InNamespace inside(ns_);
        ifindex0_ = if_nametoindex("mon0");
        ifindex1_ = if_nametoindex("mon1");
        ASSERT_FALSE(monitor_.open().has_value());
    }

    std::optional<Neighbour> wait(const char* address, std::uint32_t ifindex, std::chrono::milliseconds timeout)
    {
        std::optional<Neighbour> neighbour;
        const auto error = monitor_.waitResolved(*IpAddress::parse(address), ifindex, timeout, neighbour);
        // The text after << is evaluated only when the expectation fails, so *error is read only
        // when it holds a value. A timeout is not an error here: it comes back as an empty
        // neighbour.
        EXPECT_FALSE(error.has_value()) << platform::rtnl::describe(*error);
        return neighbour;
    }

    // Declared before monitor_, so it is destroyed after it: the monitor goes while its namespace
    // still exists.
    qntest::TestNamespace ns_{"mon"};
    NeighbourMonitor monitor_;
    std::uint32_t ifindex0_ = 0;
    std::uint32_t ifindex1_ = 0;
};

TEST_F(MonitorKernelTest, ReturnsTheEntryOnceItHoldsAnAddress)
{
    ns_.ip("neigh replace 10.66.0.7 dev mon0 nud incomplete");
    ns_.ip("neigh replace 10.66.0.8 lladdr 02:00:00:00:00:08 dev mon0 nud reachable");
    ns_.ip("neigh replace 10.66.0.7 lladdr 02:00:00:00:00:07 dev mon0 nud reachable");
    const auto neighbour = wait("10.66.0.7", ifindex0_, 2s);
    ASSERT_TRUE(neighbour.has_value());
    EXPECT_EQ(neighbour->address, *IpAddress::parse("10.66.0.7"));
    EXPECT_EQ(neighbour->ifindex, ifindex0_);
    EXPECT_EQ(neighbour->linkAddress, *MacAddress::parse("02:00:00:00:00:07"));
    EXPECT_TRUE(neighbour->state & NUD_REACHABLE);
}

TEST_F(MonitorKernelTest, ReturnsIpv6EntriesToo)
{
    // A stale entry still holds a link address, so it counts as resolved. Index 0 accepts the
    // entry from any interface.
    ns_.ip("-6 neigh replace fd66::9 lladdr 02:00:00:00:00:09 dev mon0 nud stale");
    const auto neighbour = wait("fd66::9", 0, 2s);
    ASSERT_TRUE(neighbour.has_value());
    EXPECT_EQ(neighbour->linkAddress, *MacAddress::parse("02:00:00:00:00:09"));
}

// The kernel announces a failed entry when its resolution gives up, not when one is added as
// failed; so make it try: one datagram to an address that nobody holds, with short retries.
TEST_F(MonitorKernelTest, ReturnsAnEntryWhoseResolutionFails)
{
    // Two solicitations 100 ms apart make the resolution give up after roughly 200 ms, well within
    // the 3 s wait below. The command runs inside the namespace because /proc/sys/net shows the
    // settings of the namespace of the process that opens it.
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
        to.sin_addr.s_addr = IpAddress::parse("10.66.0.5")->v4NetworkOrder();
        // An empty datagram is enough to start the resolution. sendto returns the 0 bytes
        // accepted; it does not wait for the neighbour, so the failure shows only in the
        // notification.
        EXPECT_EQ(sendto(fd, "", 0, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
        close(fd);
    }
    const auto neighbour = wait("10.66.0.5", ifindex0_, 3s);
    ASSERT_TRUE(neighbour.has_value());
    // A failed entry ends the wait although it has no link address, whereas the incomplete state
    // that precedes it must not be what is returned.
    EXPECT_TRUE(neighbour->state & NUD_FAILED);
    EXPECT_FALSE(neighbour->state & NUD_INCOMPLETE);
}

TEST_F(MonitorKernelTest, IgnoresOtherInterfacesAndUnresolvedEntriesUntilTheTimeout)
{
    // Both entries have the same address. This one is resolved but on the wrong interface, the
    // next is on the right interface but unresolved, so the monitor has to check both conditions
    // together.
    ns_.ip("neigh replace 10.66.0.6 lladdr 02:00:00:00:00:06 dev mon1 nud permanent");
    ns_.ip("neigh replace 10.66.0.6 dev mon0 nud incomplete");
    const auto start = Clock::now();
    const auto neighbour = wait("10.66.0.6", ifindex0_, 300ms);
    const auto waited = Clock::now() - start;
    EXPECT_FALSE(neighbour.has_value());
    // Notifications that are passed over must not cut the wait short; the upper bound is loose so
    // that a slow machine still passes.
    EXPECT_GE(waited, 300ms);
    EXPECT_LT(waited, 2s);
}

TEST_F(MonitorKernelTest, AnyInterfaceWhenNoneIsGiven)
{
    ns_.ip("neigh replace 10.66.0.4 lladdr 02:00:00:00:00:04 dev mon1 nud permanent");
    const auto neighbour = wait("10.66.0.4", 0, 2s);
    ASSERT_TRUE(neighbour.has_value());
    // The caller gave no interface, so the index in the result is what tells it where the entry
    // was found.
    EXPECT_EQ(neighbour->ifindex, ifindex1_);
}

}  // namespace
