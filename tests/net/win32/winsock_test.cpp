// The Windows face of the socket layer: Winsock's start-up, its one host record per thread,
// and its error codes under the names the dialog code uses.
#include "platform/net/resolver.h"
#include "platform/net/winsock.h"

#include <array>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

// Gives each test a started Winsock. Start-ups are counted, so the one in SetUp is paired with the
// WSACleanup in TearDown.
class Winsock : public ::testing::Test {
protected:
    void SetUp() override
    {
        ws::WSADATA data{};
        // The low byte is the major version and the high byte the minor one, so 0x0202 asks for
        // 2.2.
        ASSERT_EQ(ws::WSAStartup(0x0202, &data), 0);
    }
    void TearDown() override
    {
        // Both overrides are cleared here, or a failure set by one test would break the WSAStartup
        // in the next test's SetUp.
        ws::setStartupFailure(0);
        ws::setStartupVersion(0);
        ws::WSACleanup();
    }
};

struct CodeCase {
    const char* name;
    int value;
    int expected;
};

class SocketCodes : public ::testing::TestWithParam<CodeCase> {};

TEST_P(SocketCodes, KeepTheSystemsNumbers)
{
    EXPECT_EQ(GetParam().value, GetParam().expected);
}

// The expected numbers are written out as literals, so a constant that drifts from the Windows
// value fails under its own name.
INSTANTIATE_TEST_SUITE_P(
    Codes, SocketCodes,
    ::testing::Values(CodeCase{"host_not_found", ws::WSAHOST_NOT_FOUND, 11001},
                      CodeCase{"try_again", ws::WSATRY_AGAIN, 11002},
                      CodeCase{"no_recovery", ws::WSANO_RECOVERY, 11003},
                      CodeCase{"no_data", ws::WSANO_DATA, 11004},
                      CodeCase{"fault", ws::WSAEFAULT, 10014},
                      CodeCase{"invalid", ws::WSAEINVAL, 10022},
                      CodeCase{"family", ws::WSAEAFNOSUPPORT, 10047},
                      CodeCase{"not_ready", ws::WSASYSNOTREADY, 10091},
                      CodeCase{"version", ws::WSAVERNOTSUPPORTED, 10092},
                      CodeCase{"not_initialised", ws::WSANOTINITIALISED, 10093},
                      CodeCase{"socket_error", ws::SOCKET_ERROR, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Winsock, AfxSocketInitStartsVersion1_1)
{
    ws::WSADATA data{};
    ASSERT_TRUE(AfxSocketInit(&data));
    EXPECT_EQ(data.wVersion, 0x0101);
    // Pairs with the start-up made by AfxSocketInit; the fixture's own is still open until
    // TearDown.
    EXPECT_EQ(ws::WSACleanup(), 0);
}

// A non-zero failure makes start-up fail with that code; otherwise a non-zero granted is the
// version that start-up claims to give.
struct StartupCase {
    const char* name;
    int failure;
    WORD granted;
};

class AfxSocketInitRefusal : public Winsock, public ::testing::WithParamInterface<StartupCase> {};

TEST_P(AfxSocketInitRefusal, GivesFalse)
{
    // Set after the fixture's own start-up has succeeded, so just the one inside AfxSocketInit is
    // affected.
    ws::setStartupFailure(GetParam().failure);
    ws::setStartupVersion(GetParam().granted);
    EXPECT_FALSE(AfxSocketInit());
}

// In the last two cases start-up itself succeeds, but with 2.2 or 1.0 (0x0001: major 1, minor 0)
// instead of 1.1, and that must count as failure too.
INSTANTIATE_TEST_SUITE_P(
    Cases, AfxSocketInitRefusal,
    ::testing::Values(StartupCase{"system_not_ready", ws::WSASYSNOTREADY, 0},
                      StartupCase{"version_refused", ws::WSAVERNOTSUPPORTED, 0},
                      StartupCase{"granted_2_2", 0, 0x0202},
                      StartupCase{"granted_1_0", 0, 0x0001}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Winsock, ReverseLookupOverwritesTheForwardRecord)
{
    ws::hostent* forward = ws::gethostbyname("localhost");
    ASSERT_NE(forward, nullptr) << "error " << ws::WSAGetLastError();
    // These three checks come first because the comparison below reads four bytes through the
    // first address pointer.
    ASSERT_EQ(forward->h_addrtype, AF_INET);
    ASSERT_EQ(forward->h_length, 4);
    ASSERT_NE(forward->h_addr_list[0], nullptr);
    const std::array<unsigned char, 4> loopback{127, 0, 0, 1};
    EXPECT_EQ(std::memcmp(forward->h_addr_list[0], loopback.data(), 4), 0);

    ws::hostent* reverse = ws::gethostbyaddr(reinterpret_cast<const char*>(loopback.data()), 4, AF_INET);
    ASSERT_NE(reverse, nullptr) << "error " << ws::WSAGetLastError();
    EXPECT_EQ(forward, reverse) << "one record per thread, as the dialog relies on";
}

TEST_F(Winsock, ThreadsKeepTheirOwnRecord)
{
    ws::hostent* mine = ws::gethostbyname("localhost");
    ASSERT_NE(mine, nullptr);
    ws::hostent* theirs = nullptr;
    std::thread other([&] { theirs = ws::gethostbyname("localhost"); });
    // The join orders the write to theirs before the reads below. The other thread's record may be
    // gone by then, so its pointer is compared but not dereferenced.
    other.join();
    ASSERT_NE(theirs, nullptr);
    EXPECT_NE(theirs, mine);
}

TEST_F(Winsock, SubstitutedResolverIsAskedInstead)
{
    class OneHost final : public ws::Resolver {
    public:
        ws::HostAnswer byName(const std::string& name) override
        {
            // Keeps the name as it arrived, to show that "peer" was passed on unchanged although
            // the answer carries another name.
            asked = name;
            ws::HostAnswer answer;
            answer.name = "peer.test";
            answer.addresses.push_back({192, 0, 2, 5});
            return answer;
        }
        ws::HostAnswer byAddress(const std::array<std::uint8_t, 4>&) override
        {
            ws::HostAnswer answer;
            // This code has to reach the caller through WSAGetLastError.
            answer.error = ws::WSAHOST_NOT_FOUND;
            return answer;
        }
        std::string asked;
    } resolver;

    ws::setResolver(&resolver);
    ws::hostent* found = ws::gethostbyname("peer");
    const std::array<unsigned char, 4> address{192, 0, 2, 5};
    ws::hostent* reverse = ws::gethostbyaddr(reinterpret_cast<const char*>(address.data()), 4, AF_INET);
    // Saved at once, before another call can change the last error.
    const int reverseError = ws::WSAGetLastError();
    // Done before the checks because a failed ASSERT returns early and would leave the layer
    // pointing at a destroyed local object.
    ws::setResolver(nullptr);

    EXPECT_EQ(resolver.asked, "peer");
    ASSERT_NE(found, nullptr);
    // Read after the failed reverse lookup, so this also shows that a failure leaves the earlier
    // answer in the record.
    EXPECT_STREQ(found->h_name, "peer.test");
    EXPECT_EQ(reverse, nullptr);
    EXPECT_EQ(reverseError, ws::WSAHOST_NOT_FOUND);
}

}  // namespace
