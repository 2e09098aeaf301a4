// The brief line: iproute2's column widths and flag order, so that the two read alike.
#include "cli/nembrin/adapter_brief.h"

#include "cli/common/host_input.h"
#include "cli/common/link_names.h"
#include "cli/common/neighbour_rows.h"

#include <net/if.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

namespace nembrin {
namespace {

// The kernel's flags above glibc's list (linux/if.h, which clashes with net/if.h).
constexpr std::uint32_t kLowerUp = 1u << 16;
constexpr std::uint32_t kDormant = 1u << 17;
constexpr std::uint32_t kEcho = 1u << 18;

// The result points into links and is valid only while that vector is unchanged. A parent in
// another namespace gives null before the search, since its index could match an unrelated link
// here.
const platform::rtnl::Link* parentOf(const platform::rtnl::Link& link, const std::vector<platform::rtnl::Link>& links)
{
    if (!link.hasParent || link.parentIndex == 0 || link.parentElsewhere)
        return nullptr;
    const auto parent = std::find_if(links.begin(), links.end(),
                                     [&](const platform::rtnl::Link& other) { return other.index == link.parentIndex; });
    return parent == links.end() ? nullptr : &*parent;
}

// Four forms: "eth0" without a parent, "eth0@NONE" for parent index 0, "eth0@if7" when parent 7
// was not found here, and "eth0.5@eth0" when it was.
std::string nameText(const platform::rtnl::Link& link, const platform::rtnl::Link* parent)
{
    if (!link.hasParent)
        return link.name;
    if (link.parentIndex == 0)
        return link.name + "@NONE";
    if (parent == nullptr)
        return link.name + "@if" + std::to_string(link.parentIndex);
    return link.name + "@" + parent->name;
}

// iproute2's M-DOWN: the parent in this namespace is down, or is not there to ask.
bool parentDown(const platform::rtnl::Link& link, const platform::rtnl::Link* parent)
{
    if (!link.hasParent || link.parentIndex == 0 || link.parentElsewhere)
        return false;
    // Null can only mean here that links has no such index, as the guard above has dealt with
    // parentOf's other reasons.
    return parent == nullptr || !(parent->flags & IFF_UP);
}

}  // namespace

// For example 0x11043 gives "BROADCAST,MULTICAST,UP,LOWER_UP", and 0x1003, up but not running,
// gives "NO-CARRIER,BROADCAST,MULTICAST,UP".
std::string linkFlagsText(std::uint32_t flags)
{
    // The order of the rows is the order of the output, not that of the bits: UP is the lowest bit
    // but comes late.
    static constexpr std::array<std::pair<std::uint32_t, const char*>, 18> kNames{{
        {IFF_LOOPBACK, "LOOPBACK"}, {IFF_BROADCAST, "BROADCAST"}, {IFF_POINTOPOINT, "POINTOPOINT"},
        {IFF_MULTICAST, "MULTICAST"}, {IFF_NOARP, "NOARP"}, {IFF_ALLMULTI, "ALLMULTI"}, {IFF_PROMISC, "PROMISC"},
        {IFF_MASTER, "MASTER"}, {IFF_SLAVE, "SLAVE"}, {IFF_DEBUG, "DEBUG"}, {IFF_DYNAMIC, "DYNAMIC"},
        {IFF_AUTOMEDIA, "AUTOMEDIA"}, {IFF_PORTSEL, "PORTSEL"}, {IFF_NOTRAILERS, "NOTRAILERS"}, {IFF_UP, "UP"},
        {kLowerUp, "LOWER_UP"}, {kDormant, "DORMANT"}, {kEcho, "ECHO"},
    }};
    std::string text;
    const auto add = [&](std::string_view word) {
        if (!text.empty())
            text += ',';
        text += word;
    };
    // This has to be tested before the next step clears IFF_RUNNING, which is never listed by
    // name.
    if ((flags & IFF_UP) && !(flags & IFF_RUNNING))
        add("NO-CARRIER");
    flags &= ~static_cast<std::uint32_t>(IFF_RUNNING);
    for (const auto& [bit, name] : kNames) {
        if (flags & bit) {
            // Clearing each named bit leaves only the unknown ones, printed below as one
            // hexadecimal number: bit 19 alone gives "80000".
            flags &= ~bit;
            add(name);
        }
    }
    if (flags != 0)
        add(fmt::format("{:x}", flags));
    return text;
}

void writeAdaptersBrief(const std::vector<Adapter>& adapters, const std::vector<platform::rtnl::Link>& links,
                        cli::OutputBuffer& out)
{
    // back_inserter keeps the string, not a position in it, so it stays usable while the text
    // grows.
    auto sink = std::back_inserter(out.text());
    for (const Adapter& adapter : adapters) {
        const platform::rtnl::Link& link = adapter.link;
        const platform::rtnl::Link* parent = parentOf(link, links);
        // The widths are minimums: a longer name pushes the rest of its line to the right.
        fmt::format_to(sink, "{:<16} {:<14} ", cli::printable(nameText(link, parent), 64),
                       cli::operStateName(link.operState));
        if (link.hasAddress)
            fmt::format_to(sink, "{} ", cli::linkAddressText(link.type, link.address));
        fmt::format_to(sink, "<{}{}> ", linkFlagsText(link.flags), parentDown(link, parent) ? ",M-DOWN" : "");
        const cli::Value vendor = cli::vendorNote({adapter.vendor.status, adapter.vendor.name});
        if (vendor.present())
            out.append(cli::printable(vendor.text, 256));
        out.push('\n');
        out.flushIfLarge();
    }
}

}  // namespace nembrin
