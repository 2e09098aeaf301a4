// Dotted-decimal text and byte order.
#include "platform/net/winsock.h"

#include <array>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

// Copies the bytes in memory order, so s_addr is in network order on any host. On a little-endian
// machine {1, 2, 3, 4} gives the value 0x04030201.
ws::in_addr fromBytes(std::array<std::uint8_t, 4> bytes)
{
    ws::in_addr a{};
    std::memcpy(&a.s_addr, bytes.data(), 4);
    return a;
}

struct DottedCase {
    std::array<std::uint8_t, 4> bytes;
    const char* text;
};

class DottedText : public ::testing::TestWithParam<DottedCase> {};

TEST_P(DottedText, RoundTrips)
{
    const DottedCase& c = GetParam();
    const ws::in_addr address = fromBytes(c.bytes);
    // The text is compared before anything else calls inet_ntoa on this thread, since the next
    // call overwrites the returned buffer.
    EXPECT_STREQ(ws::inet_ntoa(address), c.text);
    EXPECT_EQ(ws::inet_addr(c.text), address.s_addr);
}

INSTANTIATE_TEST_SUITE_P(Addresses, DottedText,
                         ::testing::Values(DottedCase{{0, 0, 0, 0}, "0.0.0.0"},
                                           DottedCase{{127, 0, 0, 1}, "127.0.0.1"},
                                           DottedCase{{10, 0, 0, 255}, "10.0.0.255"},
                                           DottedCase{{192, 168, 1, 20}, "192.168.1.20"},
                                           DottedCase{{1, 2, 3, 4}, "1.2.3.4"},
                                           DottedCase{{255, 255, 255, 254}, "255.255.255.254"}));

struct ParseCase {
    const char* label;
    const char* text;
    u_long expected;  // network order as a value; INADDR_NONE for refused text
};

// Covers text that inet_addr refuses and text it accepts in a form other than the one inet_ntoa
// prints, so these rows test parsing in one direction.
class InetAddr : public ::testing::TestWithParam<ParseCase> {};

TEST_P(InetAddr, ParsesAsGlibcDoes)
{
    EXPECT_EQ(ws::inet_addr(GetParam().text), GetParam().expected);
}

// Builds expected values through the same memory copy as fromBytes, so the table holds on either
// byte order without swapped constants.
u_long networkValue(std::array<std::uint8_t, 4> bytes) { return fromBytes(bytes).s_addr; }

INSTANTIATE_TEST_SUITE_P(
    Texts, InetAddr,
    ::testing::Values(ParseCase{"null", nullptr, INADDR_NONE},
                      ParseCase{"empty", "", INADDR_NONE},
                      ParseCase{"octet_too_big", "256.1.1.1", INADDR_NONE},
                      ParseCase{"five_parts", "1.2.3.4.5", INADDR_NONE},
                      ParseCase{"word", "host", INADDR_NONE},
                      ParseCase{"format_directives", "%s%n", INADDR_NONE},
                      ParseCase{"broadcast", "255.255.255.255", networkValue({255, 255, 255, 255})},
                      ParseCase{"short_form", "127.1", networkValue({127, 0, 0, 1})},
                      ParseCase{"hex_parts", "0x0a.0x00.0x00.0x01", networkValue({10, 0, 0, 1})},
                      ParseCase{"blank_padded", "127.0.0.1 ", networkValue({127, 0, 0, 1})}),
    [](const auto& info) { return std::string(info.param.label); });

struct OrderCase {
    std::array<std::uint8_t, 4> memory;  // bytes as they lie in memory, network order
    // The first byte in memory is the most significant: {1, 2, 3, 4} is 0x01020304 on any host.
    u_long hostValue;
};

class ByteOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(ByteOrder, NetworkToHostAndBack)
{
    const OrderCase& c = GetParam();
    const u_long network = networkValue(c.memory);
    // The parentheses around the name keep a function-like macro called ntohl or htonl from
    // expanding, so the functions in ws are the ones called.
    EXPECT_EQ((ws::ntohl)(network), c.hostValue);
    EXPECT_EQ((ws::htonl)(c.hostValue), network);
    EXPECT_EQ((ws::ntohl)((ws::htonl)(c.hostValue)), c.hostValue);
}

// All zeros and all ones read the same in both orders and cannot reveal a missing swap on a
// little-endian host; the uneven values can.
INSTANTIATE_TEST_SUITE_P(Values, ByteOrder,
                         ::testing::Values(OrderCase{{1, 2, 3, 4}, 0x01020304u},
                                           OrderCase{{0xC0, 0xA8, 0x01, 0x14}, 0xC0A80114u},
                                           OrderCase{{0, 0, 0, 0}, 0u},
                                           OrderCase{{0xFF, 0, 0, 0x7F}, 0xFF00007Fu},
                                           OrderCase{{0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFFu}));

TEST(InetNtoa, BufferIsPerThreadAndReused)
{
    char* first = ws::inet_ntoa(fromBytes({10, 0, 0, 1}));
    char* second = ws::inet_ntoa(fromBytes({10, 0, 0, 2}));
    EXPECT_EQ(first, second) << "one buffer per thread, overwritten by the next call";
    EXPECT_STREQ(first, "10.0.0.2");

    char* theirs = nullptr;
    std::string theirText;
    // The text is copied inside the thread because the buffer belongs to that thread. After the
    // join only the pointer's value is compared, and it is not dereferenced.
    std::thread other([&] {
        theirs = ws::inet_ntoa(fromBytes({172, 16, 0, 9}));
        theirText = theirs;
    });
    other.join();
    EXPECT_NE(theirs, first);
    EXPECT_EQ(theirText, "172.16.0.9");
    EXPECT_STREQ(first, "10.0.0.2") << "another thread's call leaves this buffer alone";
}

}  // namespace
