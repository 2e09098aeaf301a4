// What the kernel's routing tables hold, as plain records that assume neither IPv4 nor six-byte addresses.
#pragma once

#include "platform/rtnl/ip_address.h"
#include "platform/rtnl/mac_address.h"

#include <cstdint>
#include <string>

namespace platform::rtnl {

// One neighbour table entry (RTM_NEWNEIGH).
struct Neighbour {
    IpAddress address;            // NDA_DST
    std::uint32_t ifindex = 0;
    bool hasLinkAddress = false;  // NDA_LLADDR present, possibly empty
    MacAddress linkAddress;       // NDA_LLADDR, empty when absent
    std::uint16_t state = 0;      // NUD_* bits; test bits, never compare whole
    std::uint8_t flags = 0;       // NTF_* bits
    [[nodiscard]] bool router() const;  // NTF_ROUTER
    // Has its answer: a link-layer address in a state that holds one, or a failure.
    [[nodiscard]] bool settled() const;
    // Is a host: holds a link-layer address of one. An entry that is FAILED, INCOMPLETE, NOARP
    // (loopback and multicast entries among them) or in no state at all holds none, nor does one
    // whose address is absent, empty or all zero.
    [[nodiscard]] bool isHost() const;
};

// One link (RTM_NEWLINK).
struct Link {
    std::uint32_t index = 0;
    std::string name;                  // IFLA_IFNAME
    std::uint16_t type = 0;            // ARPHRD_*
    std::uint32_t flags = 0;           // IFF_*
    bool hasAddress = false;           // IFLA_ADDRESS present, possibly empty
    MacAddress address;                // IFLA_ADDRESS
    MacAddress permanentAddress;       // IFLA_PERM_ADDRESS, empty when the kernel reports none
    std::uint8_t operState = 0;        // IF_OPER_*
    std::uint32_t mtu = 0;             // IFLA_MTU
    std::string kind;                  // IFLA_INFO_KIND ("veth", "bridge"), empty when none
    bool wireless = false;             // IFLA_WIRELESS, or a phy80211 entry when looked up
    bool hasParent = false;            // IFLA_LINK present
    std::uint32_t parentIndex = 0;     // IFLA_LINK: the link it rides on (a veth's peer); 0: none
    bool parentElsewhere = false;      // IFLA_LINK_NETNSID: that link is in another namespace
    std::uint32_t masterIndex = 0;     // IFLA_MASTER: the bridge or bond it is a port of; 0: none
};

// One interface address (RTM_NEWADDR).
struct InterfaceAddress {
    std::uint32_t ifindex = 0;
    IpAddress address;                 // IFA_LOCAL, else IFA_ADDRESS: the address of this machine
    std::uint8_t prefixLength = 0;
    std::uint8_t scope = 0;            // RT_SCOPE_*
    std::string label;                 // IFA_LABEL, IPv4 only; empty when none
};

// The kernel's answer to "how would a packet to this address leave?" (RTM_NEWROUTE of a get).
struct Route {
    IpAddress destination;             // RTA_DST, the address asked about (a dump: the network; unset: default)
    std::uint8_t prefixLength = 0;     // rtm_dst_len: the bits of destination that the route covers
    std::uint32_t table = 0;           // RTA_TABLE, else rtm_table
    std::uint32_t outputIfindex = 0;   // RTA_OIF
    IpAddress gateway;                 // RTA_GATEWAY; unset for a directly connected destination
    IpAddress preferredSource;         // RTA_PREFSRC; unset when none
    std::uint8_t type = 0;             // RTN_* (RTN_UNICAST, RTN_LOCAL, RTN_UNREACHABLE, ...)
    [[nodiscard]] bool direct() const { return gateway.family == 0; }
    [[nodiscard]] bool local() const;  // RTN_LOCAL: one of this machine's own addresses
};

// A policy rule (RTM_NEWRULE): which table the packets it selects are looked up in.
struct Rule {
    IpAddress destination;             // FRA_DST; unset: to any address
    std::uint8_t destinationLength = 0;  // dst_len: the bits of destination the rule selects
    IpAddress source;                  // FRA_SRC; unset: from any address
    std::uint8_t sourceLength = 0;
    std::uint32_t table = 0;           // FRA_TABLE, else the header's
    std::uint8_t action = 0;           // FR_ACT_TO_TBL, FR_ACT_GOTO, FR_ACT_BLACKHOLE, ...
    std::uint32_t priority = 0;        // FRA_PRIORITY
};

// A neighbour table as a whole ("arp_cache", "ndisc_cache"): one for every namespace.
struct NeighbourTable {
    std::uint8_t family = 0;
    std::string name;
    std::uint32_t thresh1 = 0;  // gc_thresh1, gc_thresh2, gc_thresh3
    std::uint32_t thresh2 = 0;
    std::uint32_t thresh3 = 0;
    std::uint32_t entries = 0;  // every entry of the table, in every namespace
};

}  // namespace platform::rtnl
