// Neighbour rows: the column table and the values the core's records give.
#include "cli/common/neighbour_rows.h"

#include <sys/socket.h>

#include <cstring>

namespace cli {
namespace {

using enum NeighbourColumn;

constexpr std::array<Column, static_cast<std::size_t>(Count)> kColumns{{
    {"time"},
    {"event"},
    {"query", Shown::DataOnly},
    {"name", Shown::DataOnly},
    {"host", Shown::TextOnly},
    {"dst"},
    {"family", Shown::DataOnly},
    {"lladdr"},
    {"oui", Shown::DataOnly},
    {"old_lladdr", Shown::DataOnly},
    {"state", Shown::TextOnly},
    {"dev", Shown::Everywhere, Place::Inline, {}, 64},
    {"ifindex", Shown::DataOnly},
    {"gateway", Shown::DataOnly},
    {"local_admin", Shown::DataOnly},
    {"multicast", Shown::DataOnly},
    {"broadcast", Shown::DataOnly},
    {"vendor", Shown::DataOnly},
    {"router", Shown::DataOnly},
    {"state", Shown::DataOnly},
    {"local", Shown::DataOnly},
    {"error", Shown::DataOnly},
    {"warning", Shown::DataOnly},
    {"randomized", Shown::DataOnly},
    {"source", Shown::DataOnly},
    {"last_seen", Shown::DataOnly},
    {"note", Shown::TextOnly},
}};

// Has static storage because a row keeps a view of it after setState returns.
constexpr std::array<std::string_view, 1> kNone{"NONE"};

}  // namespace

Schema neighbourSchema()
{
    return kColumns;
}

Value vendorNote(const VendorRegistry::NameView& vendor)
{
    switch (vendor.status) {
    case VendorStatus::Found:
        return Value::ofText(vendor.name);
    case VendorStatus::LocallyAdministered:
        return Value::ofText("(locally administered)");
    case VendorStatus::Multicast:
        return Value::ofText("(multicast)");
    case VendorStatus::Broadcast:
        return Value::ofText("(broadcast)");
    case VendorStatus::Unregistered:
        return Value::ofText("(unknown vendor)");
    case VendorStatus::NotApplicable:
    case VendorStatus::NoData:
        break;
    }
    return {};
}

void NeighbourRow::setAddress(const platform::rtnl::IpAddress& address)
{
    (*this)[Dst] = Value::ofText(address.format(address_));
    (*this)[Family] = Value::ofText(address.family == AF_INET6 ? "inet6" : "inet");
    // A row of the table or of a watch is a neighbour entry: only a host answer is one of ours.
    (*this)[Local] = Value::ofFlag(false);
}

void NeighbourRow::setGateway(const platform::rtnl::IpAddress& gateway)
{
    (*this)[Gateway] = Value::ofText(gateway.format(gateway_));
}

void NeighbourRow::setDev(std::string_view dev, std::uint32_t ifindex)
{
    (*this)[Dev] = Value::ofText(dev);
    (*this)[Ifindex] = Value::ofNumber(ifindex);
}

void NeighbourRow::setLinkAddress(const platform::rtnl::MacAddress& address, const VendorRegistry::NameView& vendor)
{
    (*this)[Lladdr] = Value::ofText(address.formatColon(mac_));
    (*this)[LocalAdmin] = Value::ofFlag(address.locallyAdministered());
    if (address.broadcast())
        (*this)[Broadcast] = Value::ofFlag(true);
    else if (address.multicast())
        (*this)[Multicast] = Value::ofFlag(true);
    if (vendor.status == VendorStatus::Found)
        (*this)[Vendor] = Value::ofText(vendor.name);
    (*this)[Note] = vendorNote(vendor);
}

void NeighbourRow::setState(std::uint16_t state, bool router)
{
    // Rows of a table mostly share their state: its names are made again only when it changes.
    const unsigned key = static_cast<unsigned>(state) << 1 | (router ? 1u : 0u);
    if (key != stateKey_) {
        stateKey_ = key;
        states_ = platform::rtnl::neighbourStates(state);
        const std::span<const std::string_view> names = states_.count == 0 ? std::span<const std::string_view>(kNone)
                                                                            : states_.view();
        std::size_t used = 0;
        const auto add = [&](std::string_view text) {
            std::memcpy(stateText_.data() + used, text.data(), text.size());
            used += text.size();
        };
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i > 0)
                add(",");
            add(names[i]);
        }
        if (router)
            add(",router");
        stateNames_ = names;
        stateTextSize_ = used;
    }
    (*this)[State] = Value::ofList(stateNames_);
    (*this)[Router] = Value::ofFlag(router);
    (*this)[StateText] = Value::ofText(std::string_view(stateText_.data(), stateTextSize_));
}

void NeighbourRow::setEntry(const platform::rtnl::Neighbour& neighbour, std::string_view dev,
                            const VendorRegistry::NameView& vendor)
{
    setAddress(neighbour.address);
    if (neighbour.hasLinkAddress && !neighbour.linkAddress.empty())
        setLinkAddress(neighbour.linkAddress, vendor);
    setDev(dev, neighbour.ifindex);
    setState(neighbour.state, neighbour.router());
}

}  // namespace cli
