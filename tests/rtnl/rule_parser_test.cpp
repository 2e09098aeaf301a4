// The policy rule parser against crafted dump replies, well-formed and broken.
#include "platform/rtnl/parsers.h"
#include "tests/rtnl/netlink_bytes.h"

#include <gtest/gtest.h>
#include <linux/fib_rules.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <array>
#include <functional>
#include <optional>

namespace platform::rtnl {
namespace {

using qntest::ByteVector;
using qntest::ExactBuffer;
using qntest::MessageBuilder;

// Builds rule messages byte by byte and gives each to parseRule, which has three outcomes: a
// record, a refusal with a reason, or no record and no reason for a message that is not its
// concern. rule() makes the header, a case in kRuleCases appends attributes to it, and the
// parameterised test compares the outcome with the case. A new case needs only a new row.
constexpr std::array<std::uint8_t, 4> kTo = {10, 70, 0, 128};
constexpr std::array<std::uint8_t, 4> kFrom = {10, 70, 0, 1};
// The twelve bytes not listed are zero, which makes this 2001:db8::.
constexpr std::array<std::uint8_t, 16> kTo6 = {0x20, 0x01, 0x0d, 0xb8};

// The prefix lengths and the table go into the header, the addresses into attributes the caller
// adds; that lets a case make the two disagree.
MessageBuilder rule(std::uint8_t family, std::uint8_t dst = 0, std::uint8_t src = 0, std::uint8_t table = RT_TABLE_MAIN)
{
    fib_rule_hdr info{};
    info.family = family;
    info.dst_len = dst;
    info.src_len = src;
    info.table = table;
    info.action = FR_ACT_TO_TBL;
    MessageBuilder builder(RTM_NEWRULE, 1, 0, 0);
    builder.family(info);
    return builder;
}

// Addresses are compared as text, an empty one standing for a side the rule does not limit.
struct Expected {
    std::string destination;
    unsigned destinationLength;
    std::string source;
    unsigned sourceLength;
    std::uint32_t table;
    std::uint32_t priority;
};

// A record goes with malformed false. Without a record, malformed tells a broken message from one
// passed over.
struct RuleCase {
    const char* name;
    std::function<ByteVector()> bytes;
    std::optional<Expected> rule;
    bool malformed;
};

// gtest finds this by argument-dependent lookup and shows the name instead of the struct's raw
// bytes.
void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.name; }

class RuleParserTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RuleParserTest, GivesTheRuleOrRefuses)
{
    const RuleCase& c = GetParam();
    const ExactBuffer buffer(c.bytes());
    std::string_view reason;
    const auto record = parseRule(buffer.span(), &reason);

    EXPECT_EQ(!reason.empty(), c.malformed) << "reason: " << reason;
    // ASSERT, as the lines below read both optionals.
    ASSERT_EQ(record.has_value(), c.rule.has_value());
    if (!record)
        return;
    EXPECT_EQ(record->destination.text(), c.rule->destination);
    EXPECT_EQ(record->destinationLength, c.rule->destinationLength);
    EXPECT_EQ(record->source.text(), c.rule->source);
    EXPECT_EQ(record->sourceLength, c.rule->sourceLength);
    EXPECT_EQ(record->table, c.rule->table);
    EXPECT_EQ(record->priority, c.rule->priority);
    EXPECT_EQ(record->action, FR_ACT_TO_TBL);
}

// With no FRA_TABLE the header's table stands, and with no FRA_PRIORITY the priority is 0. A
// length of 33 exceeds the 32 bits of an IPv4 address, and 25 without FRA_DST has no address to
// apply to.
const RuleCase kRuleCases[] = {
    // A table above 255 is in FRA_TABLE alone; the header says RT_TABLE_COMPAT.
    {"to_a_prefix",
     [] { return rule(AF_INET, 25, 0, 252).attribute(FRA_DST, kTo).attribute(FRA_TABLE, 1000u).attribute(FRA_PRIORITY, 100u).bytes(); },
     Expected{"10.70.0.128", 25, "", 0, 1000, 100}, false},
    {"from_a_source", [] { return rule(AF_INET, 0, 32).attribute(FRA_SRC, kFrom).bytes(); },
     Expected{"", 0, "10.70.0.1", 32, RT_TABLE_MAIN, 0}, false},
    {"from_all", [] { return rule(AF_INET, 0, 0, RT_TABLE_LOCAL).bytes(); }, Expected{"", 0, "", 0, RT_TABLE_LOCAL, 0}, false},
    {"ipv6", [] { return rule(AF_INET6, 32).attribute(FRA_DST, kTo6).bytes(); },
     Expected{"2001:db8::", 32, "", 0, RT_TABLE_MAIN, 0}, false},
    {"prefix_longer_than_the_address", [] { return rule(AF_INET, 33).attribute(FRA_DST, kTo).bytes(); }, std::nullopt, true},
    {"prefix_without_its_address", [] { return rule(AF_INET, 25).bytes(); }, std::nullopt, true},
    {"ipv4_destination_of_sixteen_bytes", [] { return rule(AF_INET, 25).attribute(FRA_DST, kTo6).bytes(); },
     std::nullopt, true},
    {"table_of_two_bytes",
     [] {
         // FRA_TABLE is a 32-bit value, so two bytes are too few.
         const std::uint8_t table[2] = {1, 0};
         return rule(AF_INET).attribute(FRA_TABLE, table).bytes();
     },
     std::nullopt, true},
    {"short_family_header",
     [] {
         // Four of the twelve bytes of a fib_rule_hdr.
         const std::uint8_t family[4] = {AF_INET};
         return MessageBuilder(RTM_NEWRULE).raw(family, sizeof family).bytes();
     },
     std::nullopt, true},
    {"other_family_skipped", [] { return rule(AF_BRIDGE).bytes(); }, std::nullopt, false},
    {"other_message_type",
     [] {
         // rtmsg is also twelve bytes with the family first, so only the message type tells this
         // from a rule.
         rtmsg info{};
         info.rtm_family = AF_INET;
         return MessageBuilder(RTM_NEWROUTE).family(info).bytes();
     },
     std::nullopt, false},
};

// The names become part of the test names, so they must be unique and use letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Crafted, RuleParserTest, ::testing::ValuesIn(kRuleCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform::rtnl
