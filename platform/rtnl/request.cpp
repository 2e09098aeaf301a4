// Requests as values and their encoding, with the family headers the kernel's strict checking wants.
#include "platform/rtnl/request.h"

#include <libmnl/libmnl.h>
#include <linux/fib_rules.h>
#include <linux/if_addr.h>
#include <linux/if_link.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cstring>

namespace platform::rtnl {

// Turns a question for the kernel into a plain value, and that value into one netlink message in
// the caller's buffer. The factories only fill in fields and check nothing; encodeRequest judges
// the family, address and interface, so a Request filled in by hand meets the same checks.
// Everything follows from kind: isDump decides the dump flag, replyType the record type expected
// back, and the switch in encodeRequest the header and attributes. A new kind therefore needs a
// place in all three.
Request Request::neighbours(std::uint8_t family)
{
    Request request;
    request.kind = RequestKind::NeighbourDump;
    request.family = family;
    return request;
}

// Leaves family at its default of 0, and the encoder writes AF_UNSPEC for links whatever family
// holds.
Request Request::links()
{
    Request request;
    request.kind = RequestKind::LinkDump;
    return request;
}

Request Request::addresses(std::uint8_t family)
{
    Request request;
    request.kind = RequestKind::AddressDump;
    request.family = family;
    return request;
}

Request Request::neighbour(const IpAddress& address, std::uint32_t ifindex)
{
    Request request;
    request.kind = RequestKind::NeighbourGet;
    // Taken from the address, because encodeRequest refuses a get whose family differs from its
    // address's.
    request.family = address.family;
    request.address = address;
    request.ifindex = ifindex;
    return request;
}

Request Request::route(const IpAddress& address)
{
    Request request;
    request.kind = RequestKind::RouteGet;
    request.family = address.family;
    request.address = address;
    return request;
}

Request Request::routes(std::uint8_t family)
{
    Request request;
    request.kind = RequestKind::RouteDump;
    request.family = family;
    return request;
}

Request Request::neighbourTables(std::uint8_t family)
{
    Request request;
    request.kind = RequestKind::NeighbourTableDump;
    request.family = family;
    return request;
}

Request Request::rules(std::uint8_t family)
{
    Request request;
    request.kind = RequestKind::RuleDump;
    request.family = family;
    return request;
}

// A dump kind missing from this list would go out without NLM_F_DUMP, and RouteSocket would not
// enlarge its receive buffer for it.
bool Request::isDump() const
{
    return kind == RequestKind::NeighbourDump || kind == RequestKind::LinkDump || kind == RequestKind::AddressDump
           || kind == RequestKind::RouteDump || kind == RequestKind::NeighbourTableDump
           || kind == RequestKind::RuleDump;
}

std::uint16_t Request::replyType() const
{
    switch (kind) {
    case RequestKind::NeighbourDump:
    case RequestKind::NeighbourGet:
        return RTM_NEWNEIGH;
    case RequestKind::LinkDump:
        return RTM_NEWLINK;
    case RequestKind::AddressDump:
        return RTM_NEWADDR;
    case RequestKind::RouteGet:
    case RequestKind::RouteDump:
        return RTM_NEWROUTE;
    case RequestKind::NeighbourTableDump:
        return RTM_NEWNEIGHTBL;
    case RequestKind::RuleDump:
        return RTM_NEWRULE;
    }
    // Reached only when kind holds a value outside the enumerators; with no default label above, a
    // compiler can warn about a kind left out.
    return 0;
}

namespace {

// Appends the header at the message's current end and raises nlmsg_len by its aligned size, so it
// must run before any attribute is put. The pointer returned points into the caller's buffer.
template <typename FamilyHeader>
FamilyHeader* putFamily(nlmsghdr* header)
{
    // mnl zeroes the extra header: every field strict checking wants zero stays zero.
    return static_cast<FamilyHeader*>(mnl_nlmsg_put_extra_header(header, sizeof(FamilyHeader)));
}

bool familyDumpable(std::uint8_t family)
{
    return family == AF_UNSPEC || family == AF_INET || family == AF_INET6;
}

}  // namespace

std::optional<std::size_t> encodeRequest(const Request& request, std::uint32_t sequence, std::span<std::uint8_t> buffer)
{
    // The mnl put calls below do not check for room, so this one test covers them all. The longest
    // message, a get with a 16-byte address, takes 16 + 12 + 4 + 16 = 48 bytes.
    if (buffer.size() < kMaxRequestSize)
        return std::nullopt;
    std::memset(buffer.data(), 0, kMaxRequestSize);
    // Clears the netlink header and sets its length, so the sequence, flags and type can only be
    // filled in afterwards.
    nlmsghdr* header = mnl_nlmsg_put_header(buffer.data());
    header->nlmsg_seq = sequence;
    header->nlmsg_flags = NLM_F_REQUEST;
    if (request.isDump())
        header->nlmsg_flags |= NLM_F_DUMP;

    switch (request.kind) {
    case RequestKind::NeighbourDump: {
        // A refusal here or in a later case leaves a half-built message in the buffer; only a
        // returned length means it can be sent.
        if (!familyDumpable(request.family))
            return std::nullopt;
        header->nlmsg_type = RTM_GETNEIGH;
        putFamily<ndmsg>(header)->ndm_family = request.family;
        break;
    }
    case RequestKind::LinkDump: {
        header->nlmsg_type = RTM_GETLINK;
        putFamily<ifinfomsg>(header)->ifi_family = AF_UNSPEC;
        // Statistics are most of a link message's bytes, and nothing here reads them.
        mnl_attr_put_u32(header, IFLA_EXT_MASK, RTEXT_FILTER_SKIP_STATS);
        break;
    }
    case RequestKind::AddressDump: {
        if (!familyDumpable(request.family))
            return std::nullopt;
        header->nlmsg_type = RTM_GETADDR;
        putFamily<ifaddrmsg>(header)->ifa_family = request.family;
        break;
    }
    case RequestKind::NeighbourGet: {
        const std::size_t size = request.address.size();
        // ndm_ifindex is a signed int, so an index above INT32_MAX would turn negative in the cast
        // below; 0 names no interface.
        if (size == 0 || request.family != request.address.family || request.ifindex == 0 ||
            request.ifindex > static_cast<std::uint32_t>(INT32_MAX))
            return std::nullopt;
        header->nlmsg_type = RTM_GETNEIGH;
        auto* neighbour = putFamily<ndmsg>(header);
        neighbour->ndm_family = request.address.family;
        neighbour->ndm_ifindex = static_cast<int>(request.ifindex);
        mnl_attr_put(header, NDA_DST, size, request.address.bytes.data());
        break;
    }
    case RequestKind::RouteGet: {
        const std::size_t size = request.address.size();
        if (size == 0 || request.family != request.address.family)
            return std::nullopt;
        header->nlmsg_type = RTM_GETROUTE;
        auto* route = putFamily<rtmsg>(header);
        route->rtm_family = request.address.family;
        // The prefix length is in bits and covers the whole address: 4 bytes give 32 and 16 give
        // 128, which still fits the unsigned char.
        route->rtm_dst_len = static_cast<unsigned char>(size * 8);
        mnl_attr_put(header, RTA_DST, size, request.address.bytes.data());
        break;
    }
    case RequestKind::RouteDump: {
        if (!familyDumpable(request.family))
            return std::nullopt;
        header->nlmsg_type = RTM_GETROUTE;
        // rtm_table stays zero, so the dump is not narrowed to one table.
        putFamily<rtmsg>(header)->rtm_family = request.family;
        break;
    }
    case RequestKind::NeighbourTableDump: {
        if (!familyDumpable(request.family))
            return std::nullopt;
        header->nlmsg_type = RTM_GETNEIGHTBL;
        putFamily<ndtmsg>(header)->ndtm_family = request.family;
        break;
    }
    case RequestKind::RuleDump: {
        if (!familyDumpable(request.family))
            return std::nullopt;
        header->nlmsg_type = RTM_GETRULE;
        putFamily<fib_rule_hdr>(header)->family = request.family;
        break;
    }
    }
    // Each put has raised nlmsg_len, so it is now the whole length: a neighbour get for a 4-byte
    // address gives 16 + 12 + 4 + 4 = 36.
    return header->nlmsg_len;
}

}  // namespace platform::rtnl
