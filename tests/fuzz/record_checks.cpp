// Invariants of parsed records, and the parse-then-check step that the harnesses share.
#include "tests/fuzz/record_checks.h"

#include "platform/rtnl/parsers.h"
#include "tests/fuzz/fuzz_check.h"

#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <optional>

namespace qn_fuzz {
namespace {

using namespace platform::rtnl;

// Holds the rules a parsed record must keep and applies them after a parse. parseAndCheck picks
// the parser by message type; checked() then compares the reason with its value from before the
// call and hands a returned record to the check for its type. The neighbour and route harnesses
// call those public checks directly, after fuzzParser has done the parsing.
void checkMac(const MacAddress& mac)
{
    QN_FUZZ_CHECK(mac.size() <= kMaxLinkAddressLength);
    QN_FUZZ_CHECK(mac.bytes().size() == mac.size());
    // Two digits a byte and one colon between bytes: 6 bytes give 3 * 6 - 1 = 17 characters, and
    // the dialog form 5 * 6 - 3 = 27. Empty is a case apart because the unsigned subtraction would
    // wrap.
    const std::size_t textSize = mac.empty() ? 0 : 3 * mac.size() - 1;
    QN_FUZZ_CHECK(mac.colonText().size() == textSize);
    QN_FUZZ_CHECK(mac.dialogText().size() == (mac.empty() ? 0 : 5 * mac.size() - 3));
}

// An address a parser set is IPv4 or IPv6, and prints.
void checkSetAddress(const IpAddress& address)
{
    QN_FUZZ_CHECK(address.family == AF_INET || address.family == AF_INET6);
    QN_FUZZ_CHECK(address.size() == (address.family == AF_INET ? 4u : 16u));
    QN_FUZZ_CHECK(!address.text().empty());
}

void checkOptionalAddress(const IpAddress& address)
{
    // Family 0 stands for an address that is not set, which must print as nothing.
    if (address.family == 0)
        QN_FUZZ_CHECK(address.text().empty());
    else
        checkSetAddress(address);
}

bool noNul(std::string_view text)
{
    return text.find('\0') == std::string_view::npos;
}

// The result must agree with the contract: a record and a reason never come together.
template <typename Record>
bool checked(const std::optional<Record>& record, std::string_view* malformed, std::string_view before,
             void (*check)(const Record&))
{
    // Not a failure in itself: the caller looks at *malformed to tell a bad message from one of
    // another type.
    if (!record)
        return false;
    QN_FUZZ_CHECK(malformed == nullptr || *malformed == before);
    check(*record);
    return true;
}

}  // namespace

void checkNeighbour(const Neighbour& neighbour)
{
    checkSetAddress(neighbour.address);
    checkMac(neighbour.linkAddress);
    // One way only: the flag may come with an empty address, but an address needs the flag.
    QN_FUZZ_CHECK(neighbour.hasLinkAddress || neighbour.linkAddress.empty());
    (void)neighbour.router();
}

void checkLink(const Link& link)
{
    QN_FUZZ_CHECK(!link.name.empty());
    QN_FUZZ_CHECK(noNul(link.name));
    QN_FUZZ_CHECK(noNul(link.kind));
    checkMac(link.address);
    checkMac(link.permanentAddress);
    QN_FUZZ_CHECK(link.hasAddress || link.address.empty());
}

void checkAddress(const InterfaceAddress& address)
{
    checkSetAddress(address.address);
    QN_FUZZ_CHECK(noNul(address.label));
}

void checkRoute(const Route& route)
{
    checkOptionalAddress(route.destination);
    checkOptionalAddress(route.gateway);
    checkOptionalAddress(route.preferredSource);
    QN_FUZZ_CHECK(route.direct() == (route.gateway.family == 0));
    (void)route.local();
}

bool parseAndCheck(std::uint16_t recordType, Bytes message, std::string_view* malformed)
{
    // Taken before the parser can change it. With a null pointer the empty view is never compared.
    const std::string_view before = malformed ? *malformed : std::string_view{};
    switch (recordType) {
    case RTM_NEWNEIGH:
        return checked(parseNeighbour(message, malformed), malformed, before, &checkNeighbour);
    case RTM_NEWLINK:
        return checked(parseLink(message, malformed), malformed, before, &checkLink);
    case RTM_NEWADDR:
        return checked(parseAddress(message, malformed), malformed, before, &checkAddress);
    case RTM_NEWROUTE:
        return checked(parseRoute(message, malformed), malformed, before, &checkRoute);
    default:
        // A negated string literal is false, so reaching this line fails the check.
        QN_FUZZ_CHECK(!"a record type the harnesses know");
        return false;
    }
}

}  // namespace qn_fuzz
