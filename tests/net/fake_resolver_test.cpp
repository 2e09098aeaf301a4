// The table-driven resolver fake that dialog tests rely on.
#include "tests/support/net/fake_resolver.h"

#include "platform/net/winsock.h"

#include <gtest/gtest.h>

namespace {

// One addHost call fills both the name table and the address table. Lookups go into separate lists
// of names and addresses asked, so a test can see what reached the resolver in each direction.
TEST(FakeResolver, AddHostAnswersBothDirections)
{
    qntest::FakeResolver fake;
    fake.addHost("zeta.lan", {10, 3, 2, 1});
    const ws::HostAnswer forward = fake.byName("zeta.lan");
    EXPECT_EQ(forward.error, 0);
    EXPECT_EQ(forward.name, "zeta.lan");
    EXPECT_EQ(forward.addresses, (std::vector<std::array<std::uint8_t, 4>>{{10, 3, 2, 1}}));
    const ws::HostAnswer reverse = fake.byAddress({10, 3, 2, 1});
    EXPECT_EQ(reverse.error, 0);
    EXPECT_EQ(reverse.name, "zeta.lan");
    EXPECT_EQ(fake.namesAsked, (std::vector<std::string>{"zeta.lan"}));
    EXPECT_EQ(fake.addressesAsked, (std::vector<std::array<std::uint8_t, 4>>{{10, 3, 2, 1}}));
}

TEST(FakeResolver, MissesAnswerWithMissError)
{
    qntest::FakeResolver fake;
    EXPECT_EQ(fake.byName("absent").error, ws::WSAHOST_NOT_FOUND);
    // missError is read at each lookup, so a change applies to the next miss, by name or by
    // address.
    fake.missError = ws::WSATRY_AGAIN;
    EXPECT_EQ(fake.byName("absent").error, ws::WSATRY_AGAIN);
    EXPECT_EQ(fake.byAddress({1, 2, 3, 4}).error, ws::WSATRY_AGAIN);
    // Misses are recorded too. The address lookup goes into its own list, so only two names are
    // counted.
    EXPECT_EQ(fake.namesAsked.size(), 2u);
}

// The helpers are static and build answers without a fake being installed. A failure carries its
// error and no addresses.
TEST(FakeResolver, HelpersBuildAnswers)
{
    const ws::HostAnswer ok = qntest::FakeResolver::host("eta", {{10, 0, 0, 1}, {10, 0, 0, 2}});
    EXPECT_EQ(ok.error, 0);
    EXPECT_FALSE(ok.noRecord);
    EXPECT_EQ(ok.addresses.size(), 2u);
    const ws::HostAnswer bad = qntest::FakeResolver::failure(ws::WSANO_DATA);
    EXPECT_EQ(bad.error, ws::WSANO_DATA);
    EXPECT_TRUE(bad.addresses.empty());
}

TEST(FakeResolver, InstallsItselfAndRestoresTheSystemResolver)
{
    {
        // The inner scope ends the fake's life before the system resolver is tried. Its tables are
        // empty, so even localhost is a miss.
        qntest::FakeResolver fake;
        EXPECT_EQ(ws::gethostbyname("localhost"), nullptr) << "the fake answers while it lives";
        EXPECT_EQ(fake.namesAsked, (std::vector<std::string>{"localhost"}));
    }
    // /etc/hosts answers localhost; no DNS is asked. Winsock answers only once started.
    ws::WSADATA data{};
    // Needed only for the second half: without a successful start the real lookup would not
    // answer. The cleanup below balances it.
    ASSERT_EQ(ws::WSAStartup(0x0101, &data), 0);
    EXPECT_NE(ws::gethostbyname("localhost"), nullptr) << "last error " << ws::WSAGetLastError();
    EXPECT_EQ(ws::WSACleanup(), 0);
}

}  // namespace
