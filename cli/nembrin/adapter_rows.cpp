// Adapter rows: the column tables and the values of one adapter, with iproute2's key names.
#include "cli/nembrin/adapter_rows.h"

#include "cli/common/link_names.h"
#include "cli/common/neighbour_rows.h"

#include <sys/socket.h>

namespace nembrin {
namespace {

using cli::Column;
using cli::Place;
using cli::Shown;
using cli::Value;

// Describes the columns of adapters and their addresses, and fills one adapter's row at a time.
// Tables and enums are matched by position alone, so they must change together. Values refer to
// strings held by the adapter or the AdapterRow, so a row is good only until the next set and
// while its adapter lives. Addresses are nested as a flat list of four values each.
constexpr std::array<Column, static_cast<std::size_t>(AdapterColumn::Count)> kAdapterColumns{{
    {"ifindex", Shown::DataOnly},
    {"ifname", Shown::Everywhere, Place::Inline, {}, 64},
    {"link_type", Shown::DataOnly},
    {"address"},
    {"local_admin", Shown::DataOnly},
    {"vendor", Shown::DataOnly},
    {"permaddr", Shown::Everywhere, Place::Below, "permanent"},
    {"operstate"},
    {"mtu", Shown::DataOnly},
    {"mtu", Shown::TextOnly},
    {"note", Shown::TextOnly},
    {"addr_info", Shown::Everywhere, Place::Below},
}};

// set pushes each address's values in exactly this order.
constexpr std::array<Column, static_cast<std::size_t>(AddressColumn::Count)> kAddressColumns{{
    {"family"},
    {"local", Shown::DataOnly},
    {"prefixlen", Shown::DataOnly},
    {"address", Shown::TextOnly},
}};

// An empty permanent address means there is none to compare, so it counts as no difference.
bool permanentDiffers(const platform::rtnl::Link& link)
{
    return !link.permanentAddress.empty() && !(link.permanentAddress == link.address);
}

}  // namespace

cli::Schema adapterSchema()
{
    return kAdapterColumns;
}

cli::Schema addressSchema()
{
    return kAddressColumns;
}

void AdapterRow::set(const Adapter& adapter)
{
    const platform::rtnl::Link& link = adapter.link;
    // Columns without a value now must not keep the previous adapter's; the member strings may be
    // stale, but nothing refers to them then.
    values_ = {};
    const auto at = [this](AdapterColumn column) -> Value& { return values_[static_cast<std::size_t>(column)]; };
    at(AdapterColumn::Ifindex) = Value::ofNumber(link.index);
    at(AdapterColumn::Ifname) = Value::ofText(link.name);
    linkType_ = cli::linkTypeName(link.type);
    at(AdapterColumn::LinkType) = Value::ofText(linkType_);
    if (link.hasAddress) {
        address_ = cli::linkAddressText(link.type, link.address);
        at(AdapterColumn::Address) = Value::ofText(address_);
        // The flag is a bit of 48-bit addresses, so other lengths leave the column empty.
        if (link.address.size() == 6)
            at(AdapterColumn::LocalAdmin) = Value::ofFlag(link.address.locallyAdministered());
        // Other statuses give no data value; they can only show as the note.
        if (adapter.vendor.status == cli::VendorStatus::Found)
            at(AdapterColumn::Vendor) = Value::ofText(adapter.vendor.name);
    }
    if (permanentDiffers(link)) {
        permanent_ = cli::linkAddressText(link.type, link.permanentAddress);
        at(AdapterColumn::Permaddr) = Value::ofText(permanent_);
    }
    operState_ = cli::operStateName(link.operState);
    at(AdapterColumn::Operstate) = Value::ofText(operState_);
    at(AdapterColumn::Mtu) = Value::ofNumber(link.mtu);
    mtu_ = "mtu " + std::to_string(link.mtu);
    at(AdapterColumn::MtuText) = Value::ofText(mtu_);
    Value note = cli::vendorNote({adapter.vendor.status, adapter.vendor.name});
    // Without a lookup (--no-vendor) the label still says who assigned the address.
    if (!note.present() && link.address.size() == 6 && link.address.locallyAdministered())
        note = Value::ofText("(locally administered)");
    at(AdapterColumn::Note) = note;

    addressTexts_.clear();
    // Two strings are added per address, so three addresses need room for six. Without the reserve
    // a growing vector would move its strings, and both the reference local and the values made
    // earlier would dangle. Adding a third string per address means raising this factor.
    addressTexts_.reserve(adapter.addresses.size() * 2);
    addressValues_.clear();
    for (const auto& address : adapter.addresses) {
        addressTexts_.push_back(address.address.text());
        const std::string& local = addressTexts_.back();
        addressTexts_.push_back(local + "/" + std::to_string(address.prefixLength));
        // Any family but AF_INET6 is labelled "inet".
        addressValues_.push_back(Value::ofText(address.address.family == AF_INET6 ? "inet6" : "inet"));
        addressValues_.push_back(Value::ofText(local));
        addressValues_.push_back(Value::ofNumber(address.prefixLength));
        addressValues_.push_back(Value::ofText(addressTexts_.back()));
    }
    // Made after the loop, when addressValues_ is complete and no longer grows.
    addresses_ = {kAddressColumns, addressValues_};
    at(AdapterColumn::AddrInfo) = Value::ofRows(addresses_);
}

}  // namespace nembrin
