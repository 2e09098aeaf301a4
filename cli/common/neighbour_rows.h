// The one row type of every neighbour mode (the table, answers for HOSTs, and the jobs that list
// neighbours as they find them): its columns and a builder that fills them from core records.
#pragma once

#include "cli/common/row.h"
#include "cli/common/vendor_registry.h"
#include "platform/rtnl/ip_address.h"
#include "platform/rtnl/mac_address.h"
#include "platform/rtnl/neighbour_state.h"
#include "platform/rtnl/records.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace cli {

// In schema order, which is the order of the JSON members and CSV fields; text shows the
// columns marked below, in this order, and leaves out those no row holds.
enum class NeighbourColumn : std::size_t {
    Time,        // "time"        text, data   when it happened (watching)
    Event,       // "event"       text, data   what happened to the entry (watching)
    Query,       // "query"       data         the HOST as given
    Name,        // "name"        data         the address's reverse name
    Host,        //               text         the name, else the HOST as given when it is no literal
    Dst,         // "dst"         text, data
    Family,      // "family"      data         "inet", "inet6"
    Lladdr,      // "lladdr"      text, data   colon form
    Oui,         // "oui"         data         an OUI given as HOST
    OldLladdr,   // "old_lladdr"  data         the MAC before a change (watching)
    StateText,   //               text         "REACHABLE,router", "NONE", "LOCAL"
    Dev,         // "dev"         text, data
    Ifindex,     // "ifindex"     data
    Gateway,     // "gateway"     data         when reached through a gateway
    LocalAdmin,  // "local_admin" data
    Multicast,   // "multicast"   data         only when true
    Broadcast,   // "broadcast"   data         only when true
    Vendor,      // "vendor"      data         when a registry names one
    Router,      // "router"      data
    State,       // "state"       data         the state names
    Local,       // "local"       data         answered by this machine's own address, not a neighbour
                 //                            entry; true or false in every row with an address
    Error,       // "error"       data         why there is no MAC
    Warning,     // "warning"     data         what a change may mean (watching)
    Randomized,  // "randomized"  data         a locally administered unicast MAC (watching)
    Source,      // "source"      data         "kernel" or "wire": what saw it (watching)
    LastSeen,    // "last_seen"   data         when a returned or gone station was seen before (watching)
    Note,        //               text         the vendor, a label, or the error
    Count
};

[[nodiscard]] Schema neighbourSchema();

// The note of a vendor answer: the name, "(locally administered)", "(multicast)", "(broadcast)",
// "(unknown vendor)", or absent.
[[nodiscard]] Value vendorNote(const VendorRegistry::NameView& vendor);

// The values of one row; views into the builder's own buffers and into what the setters got.
class NeighbourRow {
public:
    NeighbourRow() = default;
    NeighbourRow(const NeighbourRow&) = delete;
    NeighbourRow& operator=(const NeighbourRow&) = delete;

    // Every value absent.
    void clear() { values_ = {}; }
    [[nodiscard]] Value& operator[](NeighbourColumn column) { return values_[static_cast<std::size_t>(column)]; }

    // dst, family, and local as false.
    void setAddress(const platform::rtnl::IpAddress& address);
    void setGateway(const platform::rtnl::IpAddress& gateway);
    void setDev(std::string_view dev, std::uint32_t ifindex);
    // lladdr, local_admin, multicast, broadcast, vendor and the note.
    void setLinkAddress(const platform::rtnl::MacAddress& address, const VendorRegistry::NameView& vendor);
    // The state names, router, and their text.
    void setState(std::uint16_t state, bool router);
    // A table entry: address, device, link-layer address when it has one, state.
    void setEntry(const platform::rtnl::Neighbour& neighbour, std::string_view dev,
                  const VendorRegistry::NameView& vendor);

    [[nodiscard]] Row row() const { return values_; }

private:
    std::array<Value, static_cast<std::size_t>(NeighbourColumn::Count)> values_{};
    platform::rtnl::AddressText address_;
    platform::rtnl::AddressText gateway_;
    platform::rtnl::MacText mac_;
    platform::rtnl::StateNames states_;
    std::array<char, 96> stateText_;
    // The state last set, as (state << 1 | router), and what it gave.
    unsigned stateKey_ = ~0u;
    std::span<const std::string_view> stateNames_;
    std::size_t stateTextSize_ = 0;
};

}  // namespace cli
