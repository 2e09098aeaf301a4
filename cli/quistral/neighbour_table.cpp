// One link dump for the interface names, one neighbour dump, and the registry read once for all rows.
// A table can hold a hundred thousand entries: its rows are handled on a second thread while the
// kernel is still dumping, and written straight into the output buffer, without a string per cell.
#include "cli/quistral/neighbour_table.h"

#include "cli/common/host_input.h"
#include "cli/common/neighbour_json.h"
#include "cli/common/row_pipeline.h"
#include "cli/common/text_table.h"
#include "platform/rtnl/neighbour_monitor.h"

#include <arpa/inet.h>
#include <linux/neighbour.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#include <unordered_map>
#include <vector>

namespace quistral {
namespace {

using platform::rtnl::NetlinkError;
using platform::rtnl::Neighbour;

bool hasMac(const Neighbour& neighbour)
{
    return neighbour.hasLinkAddress && !neighbour.linkAddress.empty();
}

// The entry's address as inet_ntop writes it, in buffer; IPv4 by hand, as glibc's goes through sprintf.
std::string_view addressText(const Neighbour& neighbour, char (&buffer)[INET6_ADDRSTRLEN])
{
    if (neighbour.address.family == AF_INET) {
        char* at = buffer;
        for (std::size_t i = 0; i < 4; ++i) {
            unsigned value = neighbour.address.bytes[i];
            if (value >= 100)
                *at++ = static_cast<char>('0' + value / 100);
            if (value >= 10)
                *at++ = static_cast<char>('0' + value / 10 % 10);
            *at++ = static_cast<char>('0' + value % 10);
            *at++ = '.';
        }
        return std::string_view(buffer, static_cast<std::size_t>(at - buffer - 1));
    }
    if (inet_ntop(neighbour.address.family, neighbour.address.bytes.data(), buffer, sizeof buffer) == nullptr)
        return "?";
    return buffer;
}

// One output line, gathered before it goes to the buffer in one piece; cells beyond its room are cut.
class Line {
public:
    void put(char c)
    {
        if (used_ < sizeof text_)
            text_[used_++] = c;
    }
    void add(std::string_view text)
    {
        const std::size_t n = std::min(text.size(), sizeof text_ - used_);
        std::memcpy(text_ + used_, text.data(), n);
        used_ += n;
    }
    void spaces(std::size_t n)
    {
        n = std::min(n, sizeof text_ - used_);
        std::memset(text_ + used_, ' ', n);
        used_ += n;
    }
    [[nodiscard]] std::string_view view() const { return {text_, used_}; }

private:
    char text_[1024];
    std::size_t used_ = 0;
};

std::size_t macLength(const Neighbour& neighbour)
{
    return hasMac(neighbour) ? neighbour.linkAddress.size() * 3 - 1 : 1;
}

template <typename Sink>
void appendMac(Sink& out, const Neighbour& neighbour)
{
    static constexpr char kHex[] = "0123456789abcdef";
    if (!hasMac(neighbour)) {
        out.put('-');
        return;
    }
    bool first = true;
    for (std::uint8_t byte : neighbour.linkAddress.bytes()) {
        if (!std::exchange(first, false))
            out.put(':');
        out.put(kHex[byte >> 4]);
        out.put(kHex[byte & 0x0f]);
    }
}

// "STALE", "REACHABLE,router", "NONE": the state cell, and its length without writing it.
void appendState(Line& out, const Neighbour& neighbour)
{
    bool first = true;
    for (std::string_view name : cli::stateNames(neighbour.state)) {
        if (!std::exchange(first, false))
            out.put(',');
        out.add(name);
    }
    if (first)
        out.add("NONE");
    if (neighbour.router())
        out.add(",router");
}

std::size_t stateLength(const Neighbour& neighbour)
{
    std::size_t length = 0;
    for (std::string_view name : cli::stateNames(neighbour.state))
        length += (length == 0 ? 0 : 1) + name.size();
    if (length == 0)
        length = 4;
    return length + (neighbour.router() ? 7 : 0);
}

void pad(Line& out, std::size_t written, std::size_t width)
{
    out.spaces(width > written ? width - written + 2 : 2);
}

// Collects a MAC's text for a JSON string.
struct MacText {
    void put(char c) { text[used++] = c; }
    char text[3 * platform::rtnl::kMaxLinkAddressLength];
    std::size_t used = 0;
};

}  // namespace

std::optional<NetlinkError> writeNeighbourTable(platform::rtnl::RouteSocket& socket, int family, bool json,
                                                cli::VendorRegistry* vendors, cli::OutputBuffer& out)
{
    // Links first, so that the rows can be named as they come.
    std::vector<platform::rtnl::Link> links;
    if (std::optional<NetlinkError> error = socket.dumpLinks(links))
        return error;
    std::unordered_map<std::uint32_t, std::string> names;
    for (platform::rtnl::Link& link : links)
        names.emplace(link.index, json ? cli::validUtf8(link.name) : cli::printable(link.name, 64));
    // Interface names hardly ever need escaping in JSON; when none does, none is looked at per row.
    const bool plainDev = std::all_of(names.begin(), names.end(), [](const auto& entry) {
        return std::all_of(entry.second.begin(), entry.second.end(),
                           [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
    });
    // Rows come grouped by interface: the last name found answers most of them.
    std::uint32_t lastIndex = 0;
    const std::string* lastName = nullptr;
    const auto devName = [&](std::uint32_t ifindex) -> const std::string& {
        if (lastName != nullptr && ifindex == lastIndex)
            return *lastName;
        auto found = names.find(ifindex);
        if (found == names.end())
            found = names.emplace(ifindex, "[" + std::to_string(ifindex) + "]").first;
        lastIndex = ifindex;
        lastName = &found->second;
        return found->second;
    };

    // The registry is read on the worker while the kernel dumps, and kept apart until the end: a
    // table without a row to name counts as having opened no file, so that nothing is warned about.
    std::optional<cli::VendorRegistry> registry;
    if (vendors != nullptr)
        registry.emplace(vendors->directory());
    bool anyMac = false;
    const auto vendorOf = [&](const Neighbour& neighbour) {
        return registry && hasMac(neighbour) ? registry->lookupName(neighbour.linkAddress)
                                             : cli::VendorRegistry::NameView{cli::VendorStatus::NotApplicable, {}};
    };
    // Lookups start their cache misses a few rows ahead of the row being looked up.
    constexpr std::size_t kAhead = 8;
    const auto warmAhead = [&](const cli::RowPipeline::Batch& rows, std::size_t row) {
        if (!registry)
            return;
        if (row + 2 * kAhead < rows.size() && hasMac(rows[row + 2 * kAhead]))
            registry->prefetchSlot(rows[row + 2 * kAhead].linkAddress);
        if (row + kAhead < rows.size() && hasMac(rows[row + kAhead]))
            registry->prefetchName(rows[row + kAhead].linkAddress);
    };

    // JSON is written on the worker, held until the dump has ended without starting again.
    cli::OutputBuffer held;
    held.hold();
    cli::JsonStream stream(held);
    cli::JsonWriter writer(stream);
    char workerBuffer[INET6_ADDRSTRLEN];
    const auto writeJsonRow = [&](const Neighbour& neighbour) {
        writer.StartObject();
        cli::writeKey(writer, "dst");
        writer.plainString(addressText(neighbour, workerBuffer));
        cli::writeKey(writer, "family");
        writer.plainString(cli::familyName(neighbour.address));
        cli::writeKey(writer, "dev");
        const std::string& dev = devName(neighbour.ifindex);
        if (plainDev)
            writer.plainString(dev);
        else
            cli::writeString(writer, dev);
        cli::writeKey(writer, "ifindex");
        writer.Uint(neighbour.ifindex);
        if (hasMac(neighbour)) {
            MacText mac;
            appendMac(mac, neighbour);
            cli::writeKey(writer, "lladdr");
            writer.plainString(std::string_view(mac.text, mac.used));
            cli::writeKey(writer, "local_admin");
            writer.Bool(neighbour.linkAddress.locallyAdministered());
            const auto vendor = vendorOf(neighbour);
            if (vendor.status == cli::VendorStatus::Found) {
                cli::writeKey(writer, "vendor");
                if (vendor.plain)
                    writer.plainString(vendor.name);
                else
                    cli::writeString(writer, vendor.name);
            }
        }
        cli::writeKey(writer, "router");
        writer.Bool(neighbour.router());
        cli::writeStateMember(writer, neighbour.state);
        writer.EndObject();
        stream.flushIfLarge();
    };

    // Text is aligned on the whole table, so the worker only looks up each row's vendor and
    // measures the columns; the lines are written once the dump is over.
    std::vector<std::vector<cli::VendorRegistry::NameView>> vendorsOfBatches;
    std::size_t addressWidth = 0;
    std::size_t macWidth = 0;
    std::size_t stateWidth = 0;
    std::size_t devWidth = 0;
    const auto measureRows = [&](const cli::RowPipeline::Batch& rows) {
        std::vector<cli::VendorRegistry::NameView>& views = vendorsOfBatches.emplace_back();
        views.reserve(rows.size());
        for (std::size_t row = 0; row < rows.size(); ++row) {
            const Neighbour& neighbour = rows[row];
            warmAhead(rows, row);
            views.push_back(vendorOf(neighbour));
            addressWidth = std::max(addressWidth, addressText(neighbour, workerBuffer).size());
            macWidth = std::max(macWidth, macLength(neighbour));
            stateWidth = std::max(stateWidth, stateLength(neighbour));
            devWidth = std::max(devWidth, cli::displayWidth(devName(neighbour.ifindex)));
        }
    };

    cli::RowPipeline::Handlers handlers;
    handlers.prepare = [&] {
        if (registry)
            registry->loadAll();
        if (json)
            writer.StartArray();
    };
    handlers.batch = [&](const cli::RowPipeline::Batch& rows) {
        anyMac = anyMac || std::any_of(rows.begin(), rows.end(), hasMac);
        if (!json) {
            measureRows(rows);
            return;
        }
        for (std::size_t row = 0; row < rows.size(); ++row) {
            warmAhead(rows, row);
            writeJsonRow(rows[row]);
        }
    };
    handlers.reset = [&] {
        anyMac = false;
        stream.discard();
        held.discard();
        writer.Reset(stream);
        if (json)
            writer.StartArray();
        vendorsOfBatches.clear();
        addressWidth = macWidth = stateWidth = devWidth = 0;
    };
    cli::RowPipeline pipeline(std::move(handlers));
    const std::optional<NetlinkError> failure = socket.dumpNeighbours(static_cast<std::uint8_t>(family), pipeline);
    pipeline.finish();
    if (failure)
        return failure;

    if (json) {
        writer.EndArray();
        stream.flush();
        out.adopt(held);
        out.push('\n');
    } else {
        char buffer[INET6_ADDRSTRLEN];
        for (std::size_t batch = 0; batch < pipeline.batches().size(); ++batch) {
            const cli::RowPipeline::Batch& rows = pipeline.batches()[batch];
            const std::vector<cli::VendorRegistry::NameView>& views = vendorsOfBatches[batch];
            for (std::size_t row = 0; row < rows.size(); ++row) {
                const Neighbour& neighbour = rows[row];
                if (row + kAhead < views.size() && !views[row + kAhead].name.empty())
                    __builtin_prefetch(views[row + kAhead].name.data());
                Line line;
                const std::string_view address = addressText(neighbour, buffer);
                line.add(address);
                pad(line, address.size(), addressWidth);
                appendMac(line, neighbour);
                pad(line, macLength(neighbour), macWidth);
                appendState(line, neighbour);
                pad(line, stateLength(neighbour), stateWidth);
                const std::string& dev = devName(neighbour.ifindex);
                line.add(dev);
                const cli::VendorRegistry::NameView& vendor = views[row];
                std::string_view note;
                switch (vendor.status) {
                case cli::VendorStatus::Found:
                    note = vendor.name;
                    break;
                case cli::VendorStatus::LocallyAdministered:
                    note = "(locally administered)";
                    break;
                case cli::VendorStatus::Unregistered:
                    note = "(unknown vendor)";
                    break;
                case cli::VendorStatus::NotApplicable:
                case cli::VendorStatus::NoData:
                    break;
                }
                if (!note.empty()) {
                    pad(line, cli::displayWidth(dev), devWidth);
                    // Vendor names come from a file; few need rewriting for a terminal.
                    if (!vendor.plain && cli::needsEscaping(note))
                        line.add(cli::printable(note, 256));
                    else
                        line.add(note);
                }
                line.put('\n');
                out.append(line.view());
                out.flushIfLarge();
            }
        }
    }
    // The names written point into the registry, which goes to the caller only now.
    if (vendors != nullptr && anyMac)
        *vendors = std::move(*registry);
    return std::nullopt;
}

}  // namespace quistral
