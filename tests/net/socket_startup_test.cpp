// Socket-layer start-up: version handshake, start-up count, forced failures, AfxSocketInit.
#include "platform/net/resolver.h"
#include "platform/net/winsock.h"

#include <gtest/gtest.h>

namespace {

// Leaves the layer stopped and the test hooks off, whatever a test did.
class SocketStartup : public ::testing::Test {
protected:
    // Resets on both sides of a test because the start-up count and the hooks outlive it, and some
    // tests end with the layer still started.
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset()
    {
        ws::setStartupFailure(0);
        ws::setStartupVersion(0);
        // Each success takes back one start-up; the loop ends at the first refusal, when none is
        // left. That refusal also sets the thread's last error.
        while (ws::WSACleanup() == 0) {
        }
    }
};

struct StartupCase {
    const char* label;
    WORD requested;
    int failure;
    int expectedResult;
    WORD expectedVersion;  // checked on success only
};

// Takes the parameter through WithParamInterface because SocketStartup already derives from
// ::testing::Test; TestWithParam would bring in a second copy of that base.
class WSAStartupCases : public SocketStartup, public ::testing::WithParamInterface<StartupCase> {};

TEST_P(WSAStartupCases, AnswersTheRequest)
{
    const StartupCase& c = GetParam();
    ws::setStartupFailure(c.failure);
    ws::WSADATA data{};
    // A marker that no version answer equals, so an untouched block can be told from a written
    // one.
    data.wVersion = 0xBEEF;
    EXPECT_EQ(ws::WSAStartup(c.requested, &data), c.expectedResult);
    if (c.expectedResult == 0) {
        EXPECT_EQ(data.wVersion, c.expectedVersion);
        EXPECT_EQ(data.wHighVersion, 0x0101);
        EXPECT_EQ(ws::WSACleanup(), 0);
    } else {
        EXPECT_EQ(data.wVersion, 0xBEEF) << "a refused start-up leaves the data block alone";
        EXPECT_EQ(ws::WSACleanup(), ws::SOCKET_ERROR) << "a refused start-up counts nothing";
    }
}

// The low byte holds the major version and the high byte the minor, so 0x0002 is 2.0 and 0x0100 is
// 0.1. Compared as plain numbers, 2.0 would seem older than 1.1 (0x0101) and be refused. Requests
// above 1.1 are granted as 1.1, those below are turned down.
INSTANTIATE_TEST_SUITE_P(
    Versions, WSAStartupCases,
    ::testing::Values(StartupCase{"v1_1", 0x0101, 0, 0, 0x0101},
                      StartupCase{"v2_2_granted_as_1_1", 0x0202, 0, 0, 0x0101},
                      StartupCase{"v2_0_granted_as_1_1", 0x0002, 0, 0, 0x0101},
                      StartupCase{"v1_0_refused", 0x0001, 0, ws::WSAVERNOTSUPPORTED, 0},
                      StartupCase{"v0_1_refused", 0x0100, 0, ws::WSAVERNOTSUPPORTED, 0},
                      StartupCase{"v0_0_refused", 0x0000, 0, ws::WSAVERNOTSUPPORTED, 0},
                      StartupCase{"forced_not_ready", 0x0101, ws::WSASYSNOTREADY, ws::WSASYSNOTREADY, 0},
                      StartupCase{"forced_not_supported", 0x0101, ws::WSAVERNOTSUPPORTED,
                                  ws::WSAVERNOTSUPPORTED, 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SocketStartup, NullDataBlockIsAFault)
{
    EXPECT_EQ(ws::WSAStartup(0x0101, nullptr), ws::WSAEFAULT);
    EXPECT_EQ(ws::WSACleanup(), ws::SOCKET_ERROR);
}

TEST_F(SocketStartup, CleanupBalancesStartups)
{
    ws::WSADATA data{};
    ASSERT_EQ(ws::WSAStartup(0x0101, &data), 0);
    ASSERT_EQ(ws::WSAStartup(0x0101, &data), 0);
    EXPECT_EQ(ws::WSACleanup(), 0);
    EXPECT_EQ(ws::WSACleanup(), 0);
    // Cleared first, so the code read below must come from the refused cleanup.
    ws::WSASetLastError(0);
    EXPECT_EQ(ws::WSACleanup(), ws::SOCKET_ERROR);
    EXPECT_EQ(ws::WSAGetLastError(), ws::WSANOTINITIALISED);
}

TEST_F(SocketStartup, FailureCanBeLiftedAgain)
{
    ws::WSADATA data{};
    ws::setStartupFailure(ws::WSASYSNOTREADY);
    EXPECT_EQ(ws::WSAStartup(0x0101, &data), ws::WSASYSNOTREADY);
    ws::setStartupFailure(0);
    // Leaves one start-up open; TearDown takes it back.
    EXPECT_EQ(ws::WSAStartup(0x0101, &data), 0);
}

// One forced outcome of the start-up inside AfxSocketInit: failure makes it fail, granted makes it
// succeed but report another version.
struct SocketInitCase {
    const char* label;
    int failure;
    WORD granted;  // 0: the layer's own 1.1
    BOOL expected;
};

class AfxSocketInitCases : public SocketStartup, public ::testing::WithParamInterface<SocketInitCase> {};

TEST_P(AfxSocketInitCases, SucceedsOnlyWithExactly1_1)
{
    const SocketInitCase& c = GetParam();
    ws::setStartupFailure(c.failure);
    ws::setStartupVersion(c.granted);
    EXPECT_EQ(AfxSocketInit(), c.expected);
    // A successful start stays started; a refused or wrong version is cleaned up again.
    EXPECT_EQ(ws::WSACleanup(), c.expected ? 0 : ws::SOCKET_ERROR);
}

// The last three rows start successfully and are still refused for their version: 0x0202 is 2.2,
// 0x0001 is 1.0 and 0x0201 is 1.2. Being newer than 1.1 does not help.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, AfxSocketInitCases,
    ::testing::Values(SocketInitCase{"granted_1_1", 0, 0, TRUE},
                      SocketInitCase{"start_up_fails", ws::WSASYSNOTREADY, 0, FALSE},
                      SocketInitCase{"granted_2_2", 0, 0x0202, FALSE},
                      SocketInitCase{"granted_1_0", 0, 0x0001, FALSE},
                      SocketInitCase{"granted_1_2", 0, 0x0201, FALSE}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SocketStartup, AfxSocketInitFillsTheCallersBlock)
{
    ws::WSADATA data{};
    ASSERT_EQ(AfxSocketInit(&data), TRUE);
    EXPECT_EQ(data.wVersion, 0x0101);
    // The block was zeroed above, so a description that is not empty was written by the call.
    EXPECT_STRNE(data.szDescription, "");
}

}  // namespace
