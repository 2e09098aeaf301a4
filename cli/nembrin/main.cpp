// nembrin-cli: this machine's network adapters and their MAC addresses.
#include "cli/common/output_buffer.h"
#include "cli/common/standard_streams.h"
#include "cli/common/vendor_registry.h"
#include "cli/common/vendor_text.h"
#include "cli/common/host_input.h"
#include "cli/nembrin/adapter_brief.h"
#include "cli/nembrin/adapter_output.h"
#include "cli/nembrin/adapters.h"
#include "cli/nembrin/options.h"
#include "platform/rtnl/adapter_links.h"
#include "platform/rtnl/route_socket.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Takes the command from its arguments to an exit status: the options are parsed, a netlink socket
// is opened, links and addresses are gathered into one list, vendors are looked up if wanted, and
// the rows are buffered and then flushed. Failed parsing, netlink or output ends the run with 2.
// Names that do not exist are reported on standard error without stopping the run, and lead to 1
// at its end.
constexpr int kListed = 0;
constexpr int kNone = 1;
constexpr int kFailure = 2;

constexpr const char* kProgram = "nembrin-cli";

int systemFailure(const platform::rtnl::NetlinkError& error)
{
    cli::writeMessage(kProgram, platform::rtnl::describe(error));
    return kFailure;
}

int run(int argc, char** argv)
{
    const nembrin::Parsed parsed = nembrin::parseOptions(argc, argv);
    switch (parsed.outcome) {
    case nembrin::ParseOutcome::Help:
        return cli::writeStandardOutput(kProgram, cli::helpText(nembrin::commandTable()).c_str()) ? kListed : kFailure;
    case nembrin::ParseOutcome::Version:
        return cli::writeStandardOutput(kProgram, "nembrin-cli " QN_VERSION "\n") ? kListed : kFailure;
    case nembrin::ParseOutcome::Usage:
        cli::writeMessage(kProgram, parsed.error);
        std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgram);
        return kFailure;
    case nembrin::ParseOutcome::Run:
        break;
    }
    const nembrin::Options& options = parsed.options;

    platform::rtnl::RouteSocket socket;
    if (auto error = socket.open())
        return systemFailure(*error);
    nembrin::AdapterList list;
    if (auto error = nembrin::listAdapters(socket, {options.all, options.interfaces}, list))
        return systemFailure(*error);
    std::vector<nembrin::Adapter>& adapters = list.adapters;
    for (const std::string& name : list.missing)
        cli::writeMessage(kProgram, name, "no such interface");

    std::unique_ptr<cli::VendorRegistry> vendors;
    if (options.vendors) {
        vendors = std::make_unique<cli::VendorRegistry>(options.vendorDirectory, options.vendorCache);
        for (nembrin::Adapter& adapter : adapters) {
            if (adapter.link.hasAddress)
                adapter.vendor = vendors->lookup(adapter.link.address);
        }
    }

    cli::OutputBuffer out;
    // The brief lines keep iproute2's own padding, which the aligned text renderer does not.
    if (options.brief && options.format == cli::Format::Text)
        nembrin::writeAdaptersBrief(adapters, list.links, out);
    else
        nembrin::writeAdapters(adapters, options.format, out);
    if (vendors)
        cli::warnAboutVendorData(kProgram, options.vendorDirectory, *vendors);
    if (!out.flush()) {
        cli::writeMessage(kProgram, std::string("cannot write the output: ") + std::strerror(out.error()));
        return kFailure;
    }
    const bool anyAdapter = std::any_of(adapters.begin(), adapters.end(),
                                        [](const nembrin::Adapter& adapter) { return platform::rtnl::isAdapter(adapter.link); });
    if (!list.missing.empty())
        return kNone;
    return anyAdapter || !options.interfaces.empty() ? kListed : kNone;
}

}  // namespace

int main(int argc, char** argv)
{
    // Before any socket or file is opened, so that none of them becomes stdout or stderr.
    if (!cli::guardStandardDescriptors())
        return kFailure;
    return cli::statusAfterMessages(run(argc, argv));
}
