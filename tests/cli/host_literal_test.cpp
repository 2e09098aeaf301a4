// HOST texts that are addresses, names, or refused numeric forms and zones.
#include "cli/common/host_literal.h"

#include <gtest/gtest.h>

#include <net/if.h>

namespace {

using Kind = cli::HostLiteral::Kind;

// Checks how cli::parseHostLiteral sorts a HOST text into an address, a name or a refusal. The
// table test compares the kind first and then the fields that belong to it. A second test looks
// for an interface index that is free on the running machine and checks that its refusal ends like
// that of an unknown interface name. The accepted zone cases need an interface lo with index 1.
struct LiteralCase {
    std::string text;
    Kind kind;
    std::string shown;  // Address: the address as text; Refused: the message
    // Interface index expected from the zone; it stays 0 for an address without one.
    std::uint32_t scope = 0;
};

class HostLiteralTest : public testing::TestWithParam<LiteralCase> {};

TEST_P(HostLiteralTest, TellsAddressesNamesAndRefusals)
{
    const LiteralCase& c = GetParam();
    const cli::HostLiteral literal = cli::parseHostLiteral(c.text);
    // A wrong kind ends the case here, since the checks below choose their fields by the expected
    // kind. For a Name nothing more is compared, so its empty shown has no effect.
    ASSERT_EQ(literal.kind, c.kind);
    if (c.kind == Kind::Address) {
        EXPECT_EQ(literal.address.address.text(), c.shown);
        EXPECT_EQ(literal.address.scope, c.scope);
    } else if (c.kind == Kind::Refused) {
        EXPECT_EQ(literal.error, c.shown);
    }
}

// Starts with the closing quote, so a case adds the zone right in front of it.
const std::string kNoZone = "' names no interface of this machine";

INSTANTIATE_TEST_SUITE_P(
    Texts, HostLiteralTest,
    testing::Values(
        LiteralCase{"192.0.2.10", Kind::Address, "192.0.2.10"},
        LiteralCase{"0.0.0.0", Kind::Address, "0.0.0.0"},
        LiteralCase{"fd00::17", Kind::Address, "fd00::17"},
        LiteralCase{"::ffff:192.0.2.1", Kind::Address, "::ffff:192.0.2.1"},
        LiteralCase{"fe80::1%lo", Kind::Address, "fe80::1", 1},
        LiteralCase{"fe80::1%1", Kind::Address, "fe80::1", 1},
        LiteralCase{"fe80::1%4294967297", Kind::Refused, "the zone '4294967297" + kNoZone},
        LiteralCase{"fe80::1%4294967296", Kind::Refused, "the zone '4294967296" + kNoZone},
        LiteralCase{"fe80::1%18446744073709551617", Kind::Refused, "the zone '18446744073709551617" + kNoZone},
        LiteralCase{"fe80::1%4000000000", Kind::Refused, "the zone '4000000000" + kNoZone},
        LiteralCase{"fe80::1%0", Kind::Refused, "the zone '0" + kNoZone},
        LiteralCase{"fe80::1%-1", Kind::Refused, "the zone '-1" + kNoZone},
        LiteralCase{"fe80::1%nosuchif0", Kind::Refused, "the zone 'nosuchif0" + kNoZone},
        LiteralCase{"fe80::1%", Kind::Refused, "the zone '" + kNoZone},
        LiteralCase{"192.0.2.1%lo", Kind::Refused, "an IPv4 address takes no zone"},
        LiteralCase{"010.1.1.1", Kind::Refused, "not an address in dotted-decimal form: it would mean 8.1.1.1"},
        LiteralCase{"0x7f.1", Kind::Refused, "not an address in dotted-decimal form: it would mean 127.0.0.1"},
        LiteralCase{"0", Kind::Refused, "not an address in dotted-decimal form: it would mean 0.0.0.0"},
        LiteralCase{"127.1", Kind::Refused, "not an address in dotted-decimal form: it would mean 127.0.0.1"},
        LiteralCase{"192.0.2.010", Kind::Refused, "not an address in dotted-decimal form: it would mean 192.0.2.8"},
        LiteralCase{"3221225994", Kind::Refused, "not an address in dotted-decimal form: it would mean 192.0.2.10"},
        LiteralCase{"0xc0000201", Kind::Refused, "not an address in dotted-decimal form: it would mean 192.0.2.1"},
        LiteralCase{"4294967296", Kind::Name, ""},
        LiteralCase{"192.0.2.1 trailing", Kind::Name, ""},
        LiteralCase{"peer.test", Kind::Name, ""},
        LiteralCase{"0day.test", Kind::Name, ""},
        LiteralCase{"192.0.2.256", Kind::Name, ""},
        LiteralCase{std::string("192.0.2.1\0", 10), Kind::Name, ""}));

TEST(HostLiteralTest, AnUnknownIndexAndAnUnknownNameReadAlike)
{
    // The first index past the last interface here, and a name that no interface has.
    unsigned index = 1;
    char name[IF_NAMESIZE];
    // if_indextoname gives null for an index without an interface, so the loop stops at the lowest
    // free index from 1 up.
    while (if_indextoname(index, name) != nullptr)
        ++index;
    const cli::HostLiteral byIndex = cli::parseHostLiteral("fe80::1%" + std::to_string(index));
    const cli::HostLiteral byName = cli::parseHostLiteral("fe80::1%nosuchif0");
    ASSERT_EQ(byIndex.kind, Kind::Refused);
    ASSERT_EQ(byName.kind, Kind::Refused);
    // Only the text from the closing quote on is compared, because the quoted zones differ.
    EXPECT_EQ(byIndex.error.substr(byIndex.error.find("' ")), byName.error.substr(byName.error.find("' ")));
}

}  // namespace
