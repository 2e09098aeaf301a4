// One neighbour dump, one link dump for the interface names, and the registry read once for all rows.
#include "cli/quistral/neighbour_table.h"

#include "cli/common/neighbour_json.h"
#include "cli/common/text_table.h"
#include "cli/common/vendor_text.h"
#include "platform/rtnl/neighbour_monitor.h"

#include <linux/neighbour.h>

#include <unordered_map>
#include <vector>

namespace quistral {
namespace {

using platform::rtnl::NetlinkError;
using platform::rtnl::Neighbour;

class Collector final : public platform::rtnl::NeighbourVisitor {
public:
    void restart() override { neighbours.clear(); }
    void take(const Neighbour& neighbour) override { neighbours.push_back(neighbour); }
    std::vector<Neighbour> neighbours;
};

bool hasMac(const Neighbour& neighbour)
{
    return neighbour.hasLinkAddress && !neighbour.linkAddress.empty();
}

std::string stateCell(const Neighbour& neighbour)
{
    std::string cell;
    for (std::string_view name : platform::rtnl::neighbourStateNames(neighbour.state)) {
        if (!cell.empty())
            cell += ',';
        cell += name;
    }
    if (cell.empty())
        cell = "NONE";
    if (neighbour.router())
        cell += ",router";
    return cell;
}

}  // namespace

std::optional<NetlinkError> writeNeighbourTable(platform::rtnl::RouteSocket& socket, int family, bool json,
                                                cli::VendorRegistry* vendors, cli::OutputBuffer& out)
{
    Collector collector;
    if (std::optional<NetlinkError> error = socket.dumpNeighbours(static_cast<std::uint8_t>(family), collector))
        return error;
    std::vector<platform::rtnl::Link> links;
    if (std::optional<NetlinkError> error = socket.dumpLinks(links))
        return error;
    std::unordered_map<std::uint32_t, std::string> names;
    for (platform::rtnl::Link& link : links)
        names.emplace(link.index, std::move(link.name));
    const auto devName = [&](std::uint32_t ifindex) {
        const auto found = names.find(ifindex);
        return found != names.end() ? found->second : "[" + std::to_string(ifindex) + "]";
    };
    bool anyMac = false;
    for (const Neighbour& neighbour : collector.neighbours)
        anyMac = anyMac || hasMac(neighbour);
    if (vendors != nullptr && anyMac)
        vendors->loadAll();
    const auto vendorOf = [&](const Neighbour& neighbour) {
        return vendors != nullptr && hasMac(neighbour) ? vendors->lookup(neighbour.linkAddress)
                                                       : cli::VendorAnswer{cli::VendorStatus::NotApplicable, {}};
    };

    if (json) {
        cli::JsonStream stream(out);
        cli::JsonWriter writer(stream);
        writer.StartArray();
        for (const Neighbour& neighbour : collector.neighbours) {
            writer.StartObject();
            cli::writeKey(writer, "dst");
            cli::writeString(writer, neighbour.address.text());
            cli::writeKey(writer, "family");
            writer.String(cli::familyName(neighbour.address));
            cli::writeKey(writer, "dev");
            cli::writeString(writer, devName(neighbour.ifindex));
            cli::writeKey(writer, "ifindex");
            writer.Uint(neighbour.ifindex);
            if (hasMac(neighbour))
                cli::writeLinkAddressMembers(writer, neighbour.linkAddress, vendorOf(neighbour));
            cli::writeKey(writer, "router");
            writer.Bool(neighbour.router());
            cli::writeStateMember(writer, neighbour.state);
            writer.EndObject();
            out.flushIfLarge();
        }
        writer.EndArray();
        out.push('\n');
        return std::nullopt;
    }
    cli::TextTable table(5);
    for (const Neighbour& neighbour : collector.neighbours) {
        table.addRow({neighbour.address.text(), hasMac(neighbour) ? neighbour.linkAddress.colonText() : "-",
                      stateCell(neighbour), devName(neighbour.ifindex), cli::vendorCell(vendorOf(neighbour))});
    }
    table.render(out);
    return std::nullopt;
}

}  // namespace quistral
