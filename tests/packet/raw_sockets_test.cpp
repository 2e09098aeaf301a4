// The capability test and its drop, and the raw sockets opened before it and handed to a program
// across an exec, in child processes so that the test's own capabilities stay.
#include "platform/packet/arp_frame.h"
#include "platform/packet/capabilities.h"
#include "platform/packet/raw_sockets.h"
#include "tests/support/net/test_namespace.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>

using namespace platform::packet;

namespace {

constexpr const char* kChildTest = "RawSockets.TakesWhatItWasHanded";

// Runs body in a child process and returns its exit status (-1 for a signal); body returns the
// status itself unless it execs.
int inChild(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

void requireRawCapability()
{
    if (!hasEffectiveCapability(CAP_NET_RAW))
        GTEST_SKIP() << "needs CAP_NET_RAW";
}

}  // namespace

TEST(Capabilities, DropLeavesNoneAndAnExecByRootGainsNoneBack)
{
    requireRawCapability();
    const int status = inChild([] {
        if (!hasEffectiveCapability(CAP_NET_RAW) || !hasEffectiveCapability(CAP_NET_ADMIN))
            return 10;
        if (dropCapabilities())
            return 11;
        if (hasEffectiveCapability(CAP_NET_RAW) || hasEffectiveCapability(CAP_NET_ADMIN))
            return 12;
        if (::socket(AF_PACKET, SOCK_RAW, 0) >= 0 || errno != EPERM)
            return 13;
        ::execl("/bin/sh", "sh", "-c",
                "grep -Eq '^CapEff:\\s+0+$' /proc/self/status && grep -Eq '^CapPrm:\\s+0+$' /proc/self/status", nullptr);
        return 14;
    });
    EXPECT_EQ(status, 0);
}

TEST(RawSockets, OpensNothingWithoutTheCapability)
{
    requireRawCapability();
    const int status = inChild([] {
        if (dropCapabilities())
            return 10;
        const RawSockets sockets = openRawSockets({true, true});
        return sockets.capable || sockets.packet.isOpen() || sockets.icmp6.valid() || !sockets.problems.empty() ? 11 : 0;
    });
    EXPECT_EQ(status, 0);
}

TEST(RawSockets, HandsBothSocketsAcrossAnExec)
{
    requireRawCapability();
    qntest::requireNamespaces();
    qntest::TestNamespace ns{"rawhand"};
    ns.ip("link set lo up");
    qntest::InNamespace inside(ns);
    const int status = inChild([] {
        RawSockets sockets = openRawSockets({true, true});
        if (!sockets.capable || !sockets.packet.isOpen() || !sockets.icmp6 || !sockets.problems.empty())
            return 10;
        if (dropCapabilities())
            return 11;
        // The program's own descriptor sits where a socket goes, and must survive the move.
        ::close(3);
        platform::UniqueFd keep(::open("/proc/self/exe", O_RDONLY | O_CLOEXEC));
        if (keep.get() != 3)
            return 12;
        if (handOverRawSockets(sockets, keep) || keep.get() < 5)
            return 13;
        const std::string filter = std::string("--gtest_filter=") + kChildTest;
        const char* const argv[] = {"raw_sockets_test", filter.c_str(), nullptr};
        ::fexecve(keep.get(), const_cast<char* const*>(argv), environ);
        return 14;
    });
    EXPECT_EQ(status, 0);
}

// Run by itself, it is handed nothing; run by the test above, it takes both sockets and sends and
// receives on the packet one without any capability.
TEST(RawSockets, TakesWhatItWasHanded)
{
    const bool handed = std::getenv("LISTEN_FDS") != nullptr;
    RawSockets sockets = takeOverRawSockets();
    EXPECT_EQ(std::getenv("LISTEN_FDS"), nullptr);
    if (!handed) {
        EXPECT_FALSE(sockets.packet.isOpen());
        EXPECT_FALSE(sockets.icmp6.valid());
        return;
    }
    EXPECT_FALSE(hasEffectiveCapability(CAP_NET_RAW));
    ASSERT_TRUE(sockets.packet.isOpen());
    ASSERT_TRUE(sockets.icmp6.valid());
    EXPECT_EQ(::fcntl(sockets.packet.fd(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    const int lo = static_cast<int>(if_nametoindex("lo"));
    ASSERT_FALSE(sockets.packet.attach(lo, arpFilter()));
    const auto request = arpRequest({0x02, 0, 0, 0, 0, 0x0b}, 0x7f000001, 0x7f000002);
    ASSERT_FALSE(sockets.packet.send(request));
    pollfd ready{sockets.packet.fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 1000), 1);
    std::size_t handled = 0;
    std::optional<ArpFrame> got;
    ASSERT_FALSE(sockets.packet.receive([&](const Frame& frame) { got = parseArp(frame.bytes); }, handled));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->targetIp, 0x7f000002U);
}
