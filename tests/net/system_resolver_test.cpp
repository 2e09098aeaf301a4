// The system resolver behind the socket layer, only with names that /etc/hosts answers
// (no DNS), and with input that the seam refuses before any resolver sees it.
#include "platform/net/resolver.h"
#include "platform/net/winsock.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Names that /etc/hosts gives 127.0.0.1, in file order.
std::vector<std::string> loopbackNames()
{
    // If the file cannot be opened, the loop reads no line and the result is empty, which makes
    // SetUp skip the test.
    std::ifstream hosts("/etc/hosts");
    std::vector<std::string> names;
    for (std::string line; std::getline(hosts, line);) {
        // Without a '#', find gives npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        std::string address;
        if (!(fields >> address) || address != "127.0.0.1")
            continue;
        for (std::string name; fields >> name;)
            names.push_back(name);
    }
    return names;
}

class SystemResolver : public ::testing::Test {
protected:
    void SetUp() override
    {
        ws::setResolver(nullptr);
        names_ = loopbackNames();
        // Without this entry a lookup of localhost could leave the hosts file and depend on the
        // machine's other name sources. A skip in SetUp also keeps the test body from running, so
        // the bodies may rely on names_ not being empty.
        if (std::find(names_.begin(), names_.end(), "localhost") == names_.end())
            GTEST_SKIP() << "/etc/hosts does not map localhost to 127.0.0.1";
    }

    std::vector<std::string> names_;
};

TEST_F(SystemResolver, ForwardLookupOfLocalhost)
{
    // Seeded so that the 0 expected below must come from the lookup itself.
    ws::WSASetLastError(4242);
    ws::hostent* record = ws::gethostbyname("localhost");
    ASSERT_NE(record, nullptr) << "last error " << ws::WSAGetLastError();
    EXPECT_EQ(ws::WSAGetLastError(), 0);
    EXPECT_EQ(record->h_addrtype, AF_INET);
    EXPECT_EQ(record->h_length, 4);
    ASSERT_NE(record->h_addr_list[0], nullptr);
    EXPECT_EQ(std::memcmp(record->h_addr_list[0], "\x7f\x00\x00\x01", 4), 0);
}

TEST_F(SystemResolver, ReverseLookupOfLoopbackOverwritesTheForwardRecord)
{
    ws::hostent* forward = ws::gethostbyname("localhost");
    ASSERT_NE(forward, nullptr);
    const char loopback[4] = {127, 0, 0, 1};
    // Seeded between the two lookups, so the 0 below belongs to the reverse one.
    ws::WSASetLastError(4242);
    ws::hostent* reverse = ws::gethostbyaddr(loopback, 4, AF_INET);
    ASSERT_NE(reverse, nullptr) << "last error " << ws::WSAGetLastError();
    EXPECT_EQ(ws::WSAGetLastError(), 0);
    // Both calls return the same record, so the checks below read the reverse answer through the
    // forward pointer.
    EXPECT_EQ(reverse, forward);
    // glibc answers with the first name of the first matching line.
    EXPECT_EQ(std::string(forward->h_name), names_.front());
    EXPECT_EQ(std::memcmp(forward->h_addr_list[0], loopback, 4), 0);
}

TEST_F(SystemResolver, AnswerHoldsOnlyIpv4Addresses)
{
    // Asks the resolver directly, past the socket layer, so the error is read from the answer and
    // not from WSAGetLastError.
    const ws::HostAnswer answer = ws::systemResolver().byName("localhost");
    EXPECT_EQ(answer.error, 0);
    ASSERT_FALSE(answer.addresses.empty());
    const std::set<std::array<std::uint8_t, 4>> addresses(answer.addresses.begin(),
                                                          answer.addresses.end());
    EXPECT_EQ(addresses.count({127, 0, 0, 1}), 1u);
}

// When null is true, a null pointer is passed and name is ignored.
struct RefusedCase {
    const char* label;
    std::string name;
    bool null;
    int expectedError;
};

// Inherits the fixture's SetUp, so these cases are skipped too where /etc/hosts lacks localhost.
class RefusedBeforeResolver : public SystemResolver,
                              public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedBeforeResolver, GivesSocketLayerCode)
{
    const RefusedCase& c = GetParam();
    ws::WSASetLastError(0);
    EXPECT_EQ(ws::gethostbyname(c.null ? nullptr : c.name.c_str()), nullptr);
    EXPECT_EQ(ws::WSAGetLastError(), c.expectedError);
}

// Three kinds of refusal with different codes: a null pointer is a fault, 256 characters or more
// are invalid, and an empty name or one with a control character is not found. "localhost\n" shows
// that a trailing newline is not trimmed away to make a name that would resolve.
INSTANTIATE_TEST_SUITE_P(
    Names, RefusedBeforeResolver,
    ::testing::Values(RefusedCase{"null", "", true, ws::WSAEFAULT},
                      RefusedCase{"empty", "", false, ws::WSAHOST_NOT_FOUND},
                      RefusedCase{"len_256", std::string(256, 'a'), false, ws::WSAEINVAL},
                      RefusedCase{"len_100000", std::string(100000, 'a'), false, ws::WSAEINVAL},
                      RefusedCase{"localhost_newline", "localhost\n", false, ws::WSAHOST_NOT_FOUND},
                      RefusedCase{"localhost_tab", "local\thost", false, ws::WSAHOST_NOT_FOUND},
                      RefusedCase{"format_and_control", "%s%n\r", false, ws::WSAHOST_NOT_FOUND}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
