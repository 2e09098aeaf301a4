// nembrin-cli's options: one row each.
#include "cli/nembrin/options.h"

#include "cli/common/host_input.h"
#include "cli/common/vendor_registry.h"

#include <net/if.h>

namespace nembrin {
namespace {

using cli::refused;
using cli::taken;
using cli::Taken;

constexpr cli::Option<Options> kOptions[] = {
    {{"all", 'a', nullptr, "every link, loopback and links without a MAC address too"},
     cli::setFlag<Options, &Options::all>},
    {{"brief", 'b', nullptr, "one line per adapter, as iproute2's brief link list has it"},
     cli::setFlag<Options, &Options::brief>},
    cli::kJsonOption<Options>,
    cli::kCsvOption<Options>,
    cli::kVendorDataOption<Options>,
    cli::kVendorCacheOption<Options>,
    cli::kNoVendorOption<Options>,
    cli::kHelpOption<Options>,
    cli::kVersionOption<Options>,
};

constexpr cli::CommandText kText{
    "nembrin-cli",
    "Usage: nembrin-cli [OPTIONS] [INTERFACE...]\n"
    "List this machine's network adapters with their MAC addresses, in interface\n"
    "order; with INTERFACE, just those links, in the order given.\n",
    "Exit status: 0 when the list was printed, 1 when no adapter has a hardware\n"
    "address or an INTERFACE does not exist, 2 for bad usage or a system failure.\n",
    "INTERFACE",
    cli::Completion::Interface,
};

Taken takeInterface(Options& options, std::string_view name)
{
    if (name.empty() || name.size() >= IF_NAMESIZE || name.find_first_of("/ \t\n") != name.npos)
        return refused("'" + std::string(name) + "' cannot be an interface name");
    options.interfaces.emplace_back(name);
    return taken();
}

std::optional<std::string> conflict(const Options&)
{
    return std::nullopt;
}

}  // namespace

Parsed parseOptions(int argc, char** argv)
{
    Parsed parsed = cli::parse<Options>({kOptions, takeInterface, conflict}, Options{}, argc, argv);
    // Looked for only when vendor names are wanted, so that --no-vendor touches no vendor folder.
    if (parsed.options.vendorDirectory.empty() && parsed.options.vendors)
        parsed.options.vendorDirectory = cli::defaultVendorDirectory();
    return parsed;
}

cli::CommandTable commandTable()
{
    return cli::describe<Options>(kText, kOptions);
}

}  // namespace nembrin
