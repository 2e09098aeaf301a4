// Link type and state names from the kernel's numbers, in iproute2's spelling.
#include "cli/common/link_names.h"

#include <linux/if_arp.h>
#include <sys/socket.h>

#include <array>
#include <utility>

namespace cli {

// Turns the kernel's numbers for a link into text, through three functions that keep no state
// between calls. Type and operational state are looked up in constant tables, and a number missing
// from its table comes back in square brackets, so there is text for every input. A link address
// is printed as an IP address only when both its type and its length say it is one, and in colon
// form otherwise.
std::string linkTypeName(std::uint16_t type)
{
    // The name can't always be derived from the constant: ARPHRD_TUNNEL is "ipip", ARPHRD_FCFABRIC
    // is "fcfb0" and ARPHRD_LOCALTLK is "ltalk". Order carries no meaning here, because the lookup
    // compares each pair's value.
    static constexpr std::pair<std::uint16_t, const char*> kNames[] = {
        {ARPHRD_NETROM, "netrom"},
        {ARPHRD_ETHER, "ether"},
        {ARPHRD_EETHER, "eether"},
        {ARPHRD_AX25, "ax25"},
        {ARPHRD_PRONET, "pronet"},
        {ARPHRD_CHAOS, "chaos"},
        {ARPHRD_IEEE802, "ieee802"},
        {ARPHRD_ARCNET, "arcnet"},
        {ARPHRD_APPLETLK, "atalk"},
        {ARPHRD_DLCI, "dlci"},
        {ARPHRD_ATM, "atm"},
        {ARPHRD_METRICOM, "metricom"},
        {ARPHRD_IEEE1394, "ieee1394"},
        {ARPHRD_INFINIBAND, "infiniband"},
        {ARPHRD_SLIP, "slip"},
        {ARPHRD_CSLIP, "cslip"},
        {ARPHRD_SLIP6, "slip6"},
        {ARPHRD_CSLIP6, "cslip6"},
        {ARPHRD_RSRVD, "rsrvd"},
        {ARPHRD_ADAPT, "adapt"},
        {ARPHRD_ROSE, "rose"},
        {ARPHRD_X25, "x25"},
        {ARPHRD_HWX25, "hwx25"},
        {ARPHRD_CAN, "can"},
        {ARPHRD_PPP, "ppp"},
        {ARPHRD_HDLC, "hdlc"},
        {ARPHRD_LAPB, "lapb"},
        {ARPHRD_DDCMP, "ddcmp"},
        {ARPHRD_RAWHDLC, "rawhdlc"},
        {ARPHRD_TUNNEL, "ipip"},
        {ARPHRD_TUNNEL6, "tunnel6"},
        {ARPHRD_FRAD, "frad"},
        {ARPHRD_SKIP, "skip"},
        {ARPHRD_LOOPBACK, "loopback"},
        {ARPHRD_LOCALTLK, "ltalk"},
        {ARPHRD_FDDI, "fddi"},
        {ARPHRD_BIF, "bif"},
        {ARPHRD_SIT, "sit"},
        {ARPHRD_IPDDP, "ip/ddp"},
        {ARPHRD_IPGRE, "gre"},
        {ARPHRD_PIMREG, "pimreg"},
        {ARPHRD_HIPPI, "hippi"},
        {ARPHRD_ASH, "ash"},
        {ARPHRD_ECONET, "econet"},
        {ARPHRD_IRDA, "irda"},
        {ARPHRD_FCPP, "fcpp"},
        {ARPHRD_FCAL, "fcal"},
        {ARPHRD_FCPL, "fcpl"},
        {ARPHRD_FCFABRIC, "fcfb0"},
        {ARPHRD_IEEE802_TR, "tr"},
        {ARPHRD_IEEE80211, "ieee802.11"},
        {ARPHRD_IEEE80211_PRISM, "ieee802.11/prism"},
        {ARPHRD_IEEE80211_RADIOTAP, "ieee802.11/radiotap"},
        {ARPHRD_IEEE802154, "ieee802.15.4"},
        {ARPHRD_IEEE802154_MONITOR, "ieee802.15.4/monitor"},
        {ARPHRD_PHONET, "phonet"},
        {ARPHRD_PHONET_PIPE, "phonet_pipe"},
        {ARPHRD_CAIF, "caif"},
        {ARPHRD_IP6GRE, "gre6"},
        {ARPHRD_NETLINK, "netlink"},
        {ARPHRD_6LOWPAN, "6lowpan"},
        {ARPHRD_NONE, "none"},
        {ARPHRD_VOID, "void"},
    };
    for (const auto& [value, name] : kNames) {
        if (value == type)
            return name;
    }
    return "[" + std::to_string(type) + "]";
}

std::string operStateName(std::uint8_t state)
{
    // The position is the state number, so the order is the mapping: 0 gives "UNKNOWN", 6 gives
    // "UP", and 7 is already past the end and becomes "[7]".
    static constexpr std::array<const char*, 7> kNames{"UNKNOWN", "NOTPRESENT", "DOWN", "LOWERLAYERDOWN",
                                                       "TESTING", "DORMANT",    "UP"};
    if (state < kNames.size())
        return kNames[state];
    // std::to_string takes the eight-bit state as an int, so it gives digits and not a character.
    return "[" + std::to_string(state) + "]";
}

std::string linkAddressText(std::uint16_t type, const platform::rtnl::MacAddress& address)
{
    const auto bytes = address.bytes();
    // At most one of the two flags can be true, so below a false ipv4Tunnel means IPv6.
    const bool ipv4Tunnel = type == ARPHRD_TUNNEL || type == ARPHRD_SIT || type == ARPHRD_IPGRE;
    const bool ipv6Tunnel = type == ARPHRD_TUNNEL6 || type == ARPHRD_IP6GRE;
    // The length must fit the family too: a tunnel type with, say, a six-byte address falls
    // through to the colon form.
    if ((ipv4Tunnel && bytes.size() == 4) || (ipv6Tunnel && bytes.size() == 16)) {
        if (auto ip = platform::rtnl::IpAddress::fromBytes(ipv4Tunnel ? AF_INET : AF_INET6, bytes))
            return ip->text();
    }
    return address.colonText();
}

}  // namespace cli
