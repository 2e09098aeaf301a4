// The link-layer address type: its two texts, parsing and the locally administered bit.
#include "platform/mac/mac_address.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace platform {
namespace {

using ByteVector = std::vector<std::uint8_t>;

// Copies the address bytes into a vector so gtest can compare and print them. Begin and end come
// from two separate calls to bytes(), so both calls must refer to the same storage.
ByteVector bytesOf(const MacAddress& address)
{
    return {address.bytes().begin(), address.bytes().end()};
}

struct TextCase {
    ByteVector bytes;
    const char* colon;
    const char* dialog;
    // Bit 0x02 of the first byte. 0x0a has it set, so that row is true; 0xfd is 11111101 in
    // binary, so that row is false although its other bits are set. An empty address has no first
    // byte and gives false.
    bool locallyAdministered;
    // Also true for the empty address, which has no byte that differs from zero.
    bool allZero;
};

class MacAddressTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(MacAddressTextTest, PrintsBothForms)
{
    const TextCase& c = GetParam();
    const MacAddress address(c.bytes);
    EXPECT_EQ(address.size(), c.bytes.size());
    EXPECT_EQ(address.empty(), c.bytes.empty());
    EXPECT_EQ(address.colonText(), c.colon);
    EXPECT_EQ(address.dialogText(), c.dialog);
    EXPECT_EQ(address.locallyAdministered(), c.locallyAdministered);
    EXPECT_EQ(address.allZero(), c.allZero);
    // The empty address is the one row that cannot round-trip: it prints as "", and parse refuses
    // "".
    if (!c.bytes.empty()) {
        const auto parsed = MacAddress::parse(c.colon);
        // Stops here when parsing fails, because the next check dereferences the optional.
        ASSERT_TRUE(parsed.has_value()) << c.colon;
        EXPECT_EQ(*parsed, address) << "the colon text reads back";
    }
}

// Bytes given as 0xAB, 0xCD, 0xEF must print in lower case, and a zero byte keeps both digits. The
// four-byte and one-byte rows show that neither text assumes six bytes; a single byte prints with
// no separator.
INSTANTIATE_TEST_SUITE_P(
    Texts, MacAddressTextTest,
    ::testing::Values(
        TextCase{{0x02, 0x1a, 0x0b, 0xff, 0x00, 0x7e}, "02:1a:0b:ff:00:7e", "02 - 1a - 0b - ff - 00 - 7e", true, false},
        TextCase{{0x00, 0x1b, 0x21, 0xAB, 0xCD, 0xEF}, "00:1b:21:ab:cd:ef", "00 - 1b - 21 - ab - cd - ef", false, false},
        TextCase{{0xfd, 0, 0, 0, 0, 0}, "fd:00:00:00:00:00", "fd - 00 - 00 - 00 - 00 - 00", false, false},
        TextCase{{0, 0, 0, 0, 0, 0}, "00:00:00:00:00:00", "00 - 00 - 00 - 00 - 00 - 00", false, true},
        TextCase{{192, 0, 2, 9}, "c0:00:02:09", "c0 - 00 - 02 - 09", false, false},
        TextCase{{0x0a}, "0a", "0a", true, false},
        TextCase{{}, "", "", false, true}));

TEST(MacAddressTest, KeepsThirtyTwoBytesOfALongerAddress)
{
    // Each byte holds its own index, so keeping the wrong end of the 40 bytes, or shifting them,
    // would show. The kept bytes must be 0 to 31.
    ByteVector long40(40);
    for (std::size_t i = 0; i < long40.size(); ++i)
        long40[i] = static_cast<std::uint8_t>(i);
    const MacAddress address(long40);
    EXPECT_EQ(address.size(), kMaxLinkAddressLength);
    // The literal 32 pins the value of kMaxLinkAddressLength as well as the bytes, so changing the
    // constant fails here.
    EXPECT_EQ(bytesOf(address), ByteVector(long40.begin(), long40.begin() + 32));
}

TEST(MacAddressTest, EqualityComparesLengthAndBytes)
{
    EXPECT_EQ(MacAddress(ByteVector{1, 2, 3}), MacAddress(ByteVector{1, 2, 3}));
    // A trailing zero byte makes a different address, so equality cannot rest on comparing
    // zero-padded storage alone.
    EXPECT_NE(MacAddress(ByteVector{1, 2, 3}), MacAddress(ByteVector{1, 2, 3, 0}));
    EXPECT_NE(MacAddress(ByteVector{1, 2, 3}), MacAddress(ByteVector{1, 2, 4}));
    EXPECT_EQ(MacAddress(), MacAddress(ByteVector{}));
}

struct ParseCase {
    const char* text;
    // nullopt means the text must be refused.
    std::optional<ByteVector> bytes;
};

class MacAddressParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(MacAddressParseTest, ReadsWhatIproute2Reads)
{
    const auto parsed = MacAddress::parse(GetParam().text);
    // Once both sides agree on having a value, a parsed result guarantees that the expected bytes
    // can be dereferenced too.
    ASSERT_EQ(parsed.has_value(), GetParam().bytes.has_value()) << GetParam().text;
    if (parsed) {
        EXPECT_EQ(bytesOf(*parsed), *GetParam().bytes);
    }
}

// A group may have one digit, so "2:1a:b:ff:0:7e" equals the padded form, but three digits are
// refused. Thirty-two groups parse while thirty-three are refused, unlike the constructor, which
// cuts a longer address. The spaced dialog text is for display and does not read back.
INSTANTIATE_TEST_SUITE_P(
    Texts, MacAddressParseTest,
    ::testing::Values(ParseCase{"02:1A:0b:FF:00:7e", ByteVector{0x02, 0x1a, 0x0b, 0xff, 0x00, 0x7e}},
                      ParseCase{"2:1a:b:ff:0:7e", ByteVector{0x02, 0x1a, 0x0b, 0xff, 0x00, 0x7e}},
                      ParseCase{"c0:00:02:09", ByteVector{192, 0, 2, 9}},
                      ParseCase{"ff", ByteVector{0xff}},
                      ParseCase{"00:01:02:03:04:05:06:07:08:09:0a:0b:0c:0d:0e:0f:10:11:12:13:14:15:16:17:18:19:1a:1b:1c:1d:1e:1f",
                                ByteVector{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                           16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}},
                      ParseCase{"00:01:02:03:04:05:06:07:08:09:0a:0b:0c:0d:0e:0f:10:11:12:13:14:15:16:17:18:19:1a:1b:1c:1d:1e:1f:20",
                                std::nullopt},
                      ParseCase{"", std::nullopt}, ParseCase{"02:1a:", std::nullopt},
                      ParseCase{":02", std::nullopt}, ParseCase{"02::1a", std::nullopt},
                      ParseCase{"021a0bff007e", std::nullopt}, ParseCase{"02-1a-0b-ff-00-7e", std::nullopt},
                      ParseCase{"02 - 1a - 0b - ff - 00 - 7e", std::nullopt}, ParseCase{"0g:11", std::nullopt},
                      ParseCase{"123:45", std::nullopt}));

}  // namespace
}  // namespace platform
