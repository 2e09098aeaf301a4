// The neighbour table parser against crafted dump replies: the table's own message, an
// interface's parameters only, and broken ones.
#include "platform/rtnl/parsers.h"
#include "tests/rtnl/netlink_bytes.h"

#include <gtest/gtest.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cstring>
#include <functional>
#include <optional>

namespace platform::rtnl {
namespace {

using qntest::ByteVector;
using qntest::ExactBuffer;
using qntest::MessageBuilder;

// Runs parseNeighbourTable over crafted table messages and checks the record or the refusal.
// table() starts a message with its family header, config() makes a configuration payload of a
// chosen size, and the rows of kTableCases chain attributes onto them. The parameterized test
// builds the row's bytes, parses them from a buffer of exactly that size and compares. Three
// outcomes are kept apart: a table, a malformed message with a reason, and a message passed over
// without one.
MessageBuilder table(std::uint8_t family = AF_INET)
{
    ndtmsg info{};
    info.ndtm_family = family;
    MessageBuilder builder(RTM_NEWNEIGHTBL, 1, 0, 0);
    builder.family(info);
    return builder;
}

ByteVector config(std::uint32_t entries, std::size_t size = sizeof(ndt_config))
{
    ndt_config value{};
    value.ndtc_key_len = 4;
    value.ndtc_entries = entries;
    ByteVector bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    // Cuts the 32-byte structure or extends it with zeros. At 8 bytes the entry count, in bytes 4
    // to 7, is still whole, so short_config shows that a short payload is refused even when the
    // field wanted could be read.
    bytes.resize(size);
    return bytes;
}

struct TableCase {
    const char* name;
    std::function<ByteVector()> bytes;
    std::optional<NeighbourTable> table;
    bool malformed;
};

void PrintTo(const TableCase& c, std::ostream* out) { *out << c.name; }

class NeighbourTableParserTest : public ::testing::TestWithParam<TableCase> {};

TEST_P(NeighbourTableParserTest, GivesTheTableOrRefuses)
{
    const TableCase& c = GetParam();
    const ExactBuffer buffer(c.bytes());
    std::string_view reason;
    const auto record = parseNeighbourTable(buffer.span(), &reason);
    EXPECT_EQ(!reason.empty(), c.malformed) << "reason: " << reason;
    // An ASSERT, because the comparisons below dereference both optionals.
    ASSERT_EQ(record.has_value(), c.table.has_value());
    if (!record)
        return;
    EXPECT_EQ(record->family, c.table->family);
    EXPECT_EQ(record->name, c.table->name);
    EXPECT_EQ(record->thresh1, c.table->thresh1);
    EXPECT_EQ(record->thresh2, c.table->thresh2);
    EXPECT_EQ(record->thresh3, c.table->thresh3);
    EXPECT_EQ(record->entries, c.table->entries);
}

// interface_parameters_only has neither thresholds nor a configuration and is passed over without
// a reason. longer_config expects an empty name and 0 for the thresholds it does not send.
const TableCase kTableCases[] = {
    {"whole_table",
     [] {
         return table()
             .attribute(NDTA_NAME, "arp_cache")
             .attribute(NDTA_THRESH1, 128u)
             .attribute(NDTA_THRESH2, 512u)
             .attribute(NDTA_THRESH3, 1024u)
             .attribute(NDTA_CONFIG, config(300))
             .bytes();
     },
     NeighbourTable{AF_INET, "arp_cache", 128, 512, 1024, 300}, false},
    // A newer kernel's longer configuration is read for the fields known.
    {"longer_config", [] { return table().attribute(NDTA_THRESH2, 7u).attribute(NDTA_CONFIG, config(3, 64)).bytes(); },
     NeighbourTable{AF_INET, "", 0, 7, 0, 3}, false},
    {"interface_parameters_only", [] { return table().attribute(NDTA_NAME, "arp_cache").bytes(); }, std::nullopt,
     false},
    {"short_config", [] { return table().attribute(NDTA_THRESH2, 7u).attribute(NDTA_CONFIG, config(3, 8)).bytes(); },
     std::nullopt, true},
    {"threshold_of_two_bytes",
     [] {
         // Reads as 1 on a little-endian machine, but a threshold has to be four bytes wide.
         const std::uint8_t two[2] = {1, 0};
         return table().attribute(NDTA_THRESH2, two).attribute(NDTA_CONFIG, config(3)).bytes();
     },
     std::nullopt, true},
    {"name_without_its_end",
     [] {
         // Goes through the span overload, which adds no NUL as the text overload would.
         const std::uint8_t name[3] = {'a', 'r', 'p'};
         return table().attribute(NDTA_NAME, name).attribute(NDTA_THRESH2, 7u).attribute(NDTA_CONFIG, config(3)).bytes();
     },
     std::nullopt, true},
    {"other_message_type",
     [] {
         ndtmsg info{};
         info.ndtm_family = AF_INET;
         return MessageBuilder(RTM_NEWNEIGH).family(info).attribute(NDTA_THRESH2, 7u).bytes();
     },
     std::nullopt, false},
};

INSTANTIATE_TEST_SUITE_P(Crafted, NeighbourTableParserTest, ::testing::ValuesIn(kTableCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform::rtnl
