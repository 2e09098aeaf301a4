// Rendering of adapters: one aligned line each with its addresses below, or iproute2's JSON keys.
#include "cli/nembrin/adapter_output.h"

#include "cli/common/host_input.h"
#include "cli/common/json_stream.h"
#include "cli/common/link_names.h"
#include "cli/common/neighbour_json.h"
#include "cli/common/text_table.h"
#include "cli/common/vendor_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <iterator>

namespace nembrin {
namespace {

bool permanentDiffers(const platform::rtnl::Link& link)
{
    return !link.permanentAddress.empty() && !(link.permanentAddress == link.address);
}

std::string addressCell(const platform::rtnl::Link& link)
{
    if (!link.hasAddress || link.address.empty())
        return "-";
    return cli::linkAddressText(link.type, link.address);
}

std::string noteCell(const Adapter& adapter)
{
    const std::string vendor = cli::vendorCell(adapter.vendor);
    // The vendor column says "locally administered" itself when there was a lookup.
    if (vendor.empty() && adapter.link.address.size() == 6 && adapter.link.address.locallyAdministered())
        return "(locally administered)";
    return vendor;
}

}  // namespace

void writeAdaptersText(const std::vector<Adapter>& adapters, cli::OutputBuffer& out)
{
    std::vector<std::array<std::string, 5>> rows;
    std::array<std::size_t, 5> widths{};
    for (const Adapter& adapter : adapters) {
        std::array<std::string, 5> row{cli::printable(adapter.link.name, 64), addressCell(adapter.link),
                                       cli::operStateName(adapter.link.operState),
                                       "mtu " + std::to_string(adapter.link.mtu), cli::printable(noteCell(adapter), 256)};
        for (std::size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], cli::displayWidth(row[i]));
        rows.push_back(std::move(row));
    }
    auto sink = std::back_inserter(out.text());
    for (std::size_t n = 0; n < adapters.size(); ++n) {
        const auto& row = rows[n];
        fmt::format_to(sink, "{:<{}}  {:<{}}  {:<{}}  {:<{}}", row[0], widths[0], row[1], widths[1], row[2], widths[2],
                       row[3], row[4].empty() ? 0 : widths[3]);
        if (!row[4].empty())
            fmt::format_to(sink, "  {}", row[4]);
        out.push('\n');
        const platform::rtnl::Link& link = adapters[n].link;
        const std::string indent(widths[0] + 2, ' ');
        if (permanentDiffers(link))
            fmt::format_to(sink, "{}permanent {}\n", indent, cli::linkAddressText(link.type, link.permanentAddress));
        for (const auto& address : adapters[n].addresses)
            fmt::format_to(sink, "{}{} {}/{}\n", indent, cli::familyName(address.address), address.address.text(),
                           address.prefixLength);
        out.flushIfLarge();
    }
}

void writeAdaptersJson(const std::vector<Adapter>& adapters, cli::OutputBuffer& out)
{
    cli::JsonStream stream(out);
    cli::JsonWriter writer(stream);
    writer.StartArray();
    for (const Adapter& adapter : adapters) {
        const platform::rtnl::Link& link = adapter.link;
        writer.StartObject();
        cli::writeKey(writer, "ifindex");
        writer.Uint(link.index);
        cli::writeKey(writer, "ifname");
        cli::writeString(writer, link.name);
        cli::writeKey(writer, "link_type");
        cli::writeString(writer, cli::linkTypeName(link.type));
        if (link.hasAddress) {
            cli::writeKey(writer, "address");
            cli::writeString(writer, cli::linkAddressText(link.type, link.address));
            if (link.address.size() == 6) {
                cli::writeKey(writer, "local_admin");
                writer.Bool(link.address.locallyAdministered());
            }
            if (adapter.vendor.status == cli::VendorStatus::Found) {
                cli::writeKey(writer, "vendor");
                cli::writeString(writer, adapter.vendor.name);
            }
        }
        if (permanentDiffers(link)) {
            cli::writeKey(writer, "permaddr");
            cli::writeString(writer, cli::linkAddressText(link.type, link.permanentAddress));
        }
        cli::writeKey(writer, "operstate");
        cli::writeString(writer, cli::operStateName(link.operState));
        cli::writeKey(writer, "mtu");
        writer.Uint(link.mtu);
        cli::writeKey(writer, "addr_info");
        writer.StartArray();
        for (const auto& address : adapter.addresses) {
            writer.StartObject();
            cli::writeKey(writer, "family");
            writer.String(cli::familyName(address.address));
            cli::writeKey(writer, "local");
            cli::writeString(writer, address.address.text());
            cli::writeKey(writer, "prefixlen");
            writer.Uint(address.prefixLength);
            writer.EndObject();
        }
        writer.EndArray();
        writer.EndObject();
        stream.flushIfLarge();
    }
    writer.EndArray();
    stream.flush();
    out.push('\n');
}

}  // namespace nembrin
