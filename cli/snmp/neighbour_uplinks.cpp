// Capability bits of LLDP (a BITS value: bit 0 is the first octet's high bit) and of CDP (a 32-bit
// mask in four octets), and the local port each neighbour was heard on.
#include "cli/snmp/neighbour_uplinks.h"

#include <optional>

namespace cli::snmp {
namespace {

// LldpSystemCapabilitiesMap: other(0), repeater(1), bridge(2), wlanAccessPoint(3), router(4),
// telephone(5), docsisCableDevice(6), stationOnly(7).
bool lldpBit(const std::string& bits, unsigned bit)
{
    return bits.size() > bit / 8 && (static_cast<unsigned char>(bits[bit / 8]) & (0x80u >> bit % 8)) != 0;
}

bool lldpForwards(const Varbind& varbind)
{
    return varbind.type == kOctets && (lldpBit(varbind.bytes, 2) || lldpBit(varbind.bytes, 4))
           && !lldpBit(varbind.bytes, 5);
}

// cdpCacheCapabilities: router 0x01, transparent bridge 0x02, source-route bridge 0x04, switch
// 0x08, host 0x10, IGMP 0x20, repeater 0x40, phone 0x80.
bool cdpForwards(const Varbind& varbind)
{
    if (varbind.type != kOctets || varbind.bytes.empty() || varbind.bytes.size() > 4)
        return false;
    std::uint32_t mask = 0;
    for (const char byte : varbind.bytes)
        mask = mask << 8 | static_cast<unsigned char>(byte);
    return (mask & 0x0f) != 0 && (mask & 0x80) == 0;
}

bool inRange(std::uint32_t value)
{
    return value >= 1 && value <= 0x7fffffff;
}

// lldpLocPortIdSubtype: interfaceAlias(1), interfaceName(5), local(7).
constexpr std::int64_t kAlias = 1;
constexpr std::int64_t kName = 5;
constexpr std::int64_t kLocal = 7;

// A local port's octet string value in one of lldpLocPortTable's columns; null when none.
const std::string* localValue(const Column& column, std::uint32_t port)
{
    const std::string* value = nullptr;
    for (const Varbind& varbind : column)
        if (varbind.index.size() == 1 && varbind.index[0] == port && varbind.type == kOctets && !varbind.bytes.empty())
            value = &varbind.bytes;
    return value;
}

// The one interface with this ifName (or ifAlias); nullopt when none or several have it.
std::optional<std::uint32_t> interfaceNamed(const InterfaceNames& names, const std::string& text, bool alias)
{
    std::optional<std::uint32_t> found;
    for (const auto& [ifindex, name] : names) {
        if ((alias ? name.alias : name.name) != text)
            continue;
        if (found)
            return std::nullopt;
        found = ifindex;
    }
    return found;
}

// The interface that a local port's ID names (by ifName, or ifAlias for that subtype), else its
// description.
std::optional<std::uint32_t> namedInterface(const NeighbourColumns& columns, std::uint32_t port)
{
    std::optional<std::int64_t> subtype;
    for (const Varbind& varbind : columns.lldpLocalPortIdSubtype)
        if (varbind.index.size() == 1 && varbind.index[0] == port && varbind.type == kInteger)
            subtype = varbind.integer;
    if (subtype == kAlias || subtype == kName || subtype == kLocal)
        if (const std::string* id = localValue(columns.lldpLocalPortId, port))
            if (std::optional<std::uint32_t> found = interfaceNamed(columns.names, *id, subtype == kAlias))
                return found;
    if (const std::string* description = localValue(columns.lldpLocalPortDesc, port))
        return interfaceNamed(columns.names, *description, false);
    return std::nullopt;
}

}  // namespace

UplinkPorts neighbourUplinks(const NeighbourColumns& columns)
{
    UplinkPorts uplinks;
    std::set<std::uint32_t> bridgePorts;
    for (const Varbind& varbind : columns.basePortIfIndex)
        if (varbind.index.size() == 1)
            bridgePorts.insert(varbind.index[0]);
    for (const Varbind& varbind : columns.lldpCapabilities) {
        if (varbind.index.size() != 3 || !inRange(varbind.index[1]) || !lldpForwards(varbind))
            continue;
        const std::uint32_t port = varbind.index[1];
        if (const std::optional<std::uint32_t> ifindex = namedInterface(columns, port))
            uplinks.ifindexes.insert(*ifindex);
        else if (bridgePorts.contains(port) || !columns.names.contains(port))
            uplinks.bridgePorts.insert(port);
        else
            uplinks.ifindexes.insert(port);
    }
    for (const Varbind& varbind : columns.lldpV2Capabilities)
        if (varbind.index.size() == 4 && inRange(varbind.index[1]) && lldpForwards(varbind))
            uplinks.ifindexes.insert(varbind.index[1]);
    for (const Varbind& varbind : columns.cdpCapabilities)
        if (varbind.index.size() == 2 && inRange(varbind.index[0]) && cdpForwards(varbind))
            uplinks.ifindexes.insert(varbind.index[0]);
    return uplinks;
}

}  // namespace cli::snmp
