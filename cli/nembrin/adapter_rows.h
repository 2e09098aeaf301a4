// The row type of nembrin-cli's adapters: its columns, and a builder that fills them from an adapter.
#pragma once

#include "cli/common/row.h"
#include "cli/nembrin/adapters.h"

#include <array>
#include <string>
#include <vector>

namespace nembrin {

// In schema order (JSON members, CSV fields); text shows ifname, address, operstate, the mtu and
// the note in a line, then the permanent address and each interface address below it.
enum class AdapterColumn : std::size_t {
    Ifindex,     // "ifindex"     data
    Ifname,      // "ifname"      text, data
    LinkType,    // "link_type"   data         "ether", "loopback", ...
    Address,     // "address"     text, data   as iproute2 writes it
    LocalAdmin,  // "local_admin" data         six-byte addresses only
    Vendor,      // "vendor"      data         when a registry names one
    Permaddr,    // "permaddr"    below, data  when it differs from the address
    Operstate,   // "operstate"   text, data
    Mtu,         // "mtu"         data
    MtuText,     //               text         "mtu 1500"
    Note,        //               text         the vendor or a label
    AddrInfo,    // "addr_info"   below, data  rows of the address schema
    Count
};

// The columns of one interface address: "family", "local", "prefixlen"; text "inet 10.0.0.1/24".
enum class AddressColumn : std::size_t { Family, Local, Prefixlen, Text, Count };

[[nodiscard]] cli::Schema adapterSchema();
[[nodiscard]] cli::Schema addressSchema();

class AdapterRow {
public:
    AdapterRow() = default;
    AdapterRow(const AdapterRow&) = delete;
    AdapterRow& operator=(const AdapterRow&) = delete;

    // Views into adapter, which must outlive the row's use.
    void set(const Adapter& adapter);
    [[nodiscard]] cli::Row row() const { return values_; }

private:
    std::array<cli::Value, static_cast<std::size_t>(AdapterColumn::Count)> values_{};
    std::string address_;
    std::string permanent_;
    std::string linkType_;
    std::string operState_;
    std::string mtu_;
    std::vector<cli::Value> addressValues_;
    std::vector<std::string> addressTexts_;
    cli::RowSet addresses_;
};

}  // namespace nembrin
