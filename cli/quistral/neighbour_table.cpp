// One link dump for the interface names, then one neighbour dump, received ahead in a thread of
// its own, whose rows go to the renderer as they come: JSON and CSV stream
// them, aligned text keeps them until the dump ends.
#include "cli/quistral/neighbour_table.h"

#include "cli/common/neighbour_rows.h"
#include "cli/common/standard_streams.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace quistral {
namespace {

using platform::rtnl::NetlinkError;
using platform::rtnl::Neighbour;

// Rows come grouped by interface: the last name found answers most of them.
class DevNames {
public:
    explicit DevNames(std::vector<platform::rtnl::Link>& links)
    {
        for (platform::rtnl::Link& link : links)
            names_.emplace(link.index, std::move(link.name));
    }
    const std::string& operator()(std::uint32_t ifindex)
    {
        if (last_ != nullptr && ifindex == lastIndex_)
            return *last_;
        auto found = names_.find(ifindex);
        if (found == names_.end())
            found = names_.emplace(ifindex, "[" + std::to_string(ifindex) + "]").first;
        lastIndex_ = ifindex;
        last_ = &found->second;
        return *last_;
    }

private:
    std::unordered_map<std::uint32_t, std::string> names_;
    std::uint32_t lastIndex_ = 0;
    const std::string* last_ = nullptr;
};

class TableWriter final : public platform::rtnl::NeighbourVisitor {
public:
    TableWriter(DevNames& devs, const NeighbourFilter& filter, cli::VendorRegistry* vendors,
                cli::RowRenderer& renderer, cli::OutputBuffer& out)
        : devs_(devs), filter_(filter), vendors_(vendors), renderer_(renderer), out_(out)
    {
    }

    // A dump that the kernel marks interrupted is read again. Rows that are still in the buffer
    // (for text, all of them) are taken back; once some went out, the rest of the first reading
    // stands, as with `ip`, and the tool says so.
    void restart() override
    {
        if (!out_.written()) {
            renderer_.takeBack();
            return;
        }
        ignoring_ = true;
        inconsistent_ = true;
    }

    void take(const Neighbour& neighbour) override
    {
        if (ignoring_ || !filter_.matches(neighbour))
            return;
        const bool hasMac = neighbour.hasLinkAddress && !neighbour.linkAddress.empty();
        const cli::VendorRegistry::NameView vendor
            = vendors_ != nullptr && hasMac ? vendors_->lookupName(neighbour.linkAddress)
                                            : cli::VendorRegistry::NameView{cli::VendorStatus::NotApplicable, {}};
        row_.clear();
        row_.setEntry(neighbour, devs_(neighbour.ifindex), vendor);
        renderer_.writeAligned(row_.row());
    }

    [[nodiscard]] bool inconsistent() const { return inconsistent_; }

private:
    DevNames& devs_;
    const NeighbourFilter& filter_;
    cli::VendorRegistry* vendors_;
    cli::RowRenderer& renderer_;
    cli::OutputBuffer& out_;
    cli::NeighbourRow row_;
    bool ignoring_ = false;
    bool inconsistent_ = false;
};

}  // namespace

std::optional<NetlinkError> writeNeighbourTable(platform::rtnl::RouteSocket& socket, int family,
                                                const NeighbourFilter& filter, cli::Format format,
                                                cli::VendorRegistry* vendors, cli::OutputBuffer& out)
{
    std::vector<platform::rtnl::Link> links;
    if (std::optional<NetlinkError> error = socket.dumpLinks(links, platform::rtnl::RouteSocket::WirelessLinks::AsReported))
        return error;
    DevNames devs(links);
    const std::unique_ptr<cli::RowRenderer> renderer = cli::makeRenderer(format, cli::neighbourSchema(), out);
    TableWriter writer(devs, filter, vendors, *renderer, out);
    if (std::optional<NetlinkError> error = socket.dumpNeighbours(static_cast<std::uint8_t>(family), writer,
                                                                             platform::rtnl::RouteSocket::ReadAhead::Yes))
        return error;
    renderer->finish();
    if (writer.inconsistent())
        cli::writeMessage("quistral-cli", "warning: the table changed while it was read; rows may be missing or repeated");
    return std::nullopt;
}

}  // namespace quistral
