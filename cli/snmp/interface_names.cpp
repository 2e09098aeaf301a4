// Interface names from IF-MIB's columns, each value checked for its index and type.
#include "cli/snmp/interface_names.h"

namespace cli::snmp {
namespace {

// Merges three columns into one map by ifIndex: interfaceNames calls take once for each column,
// and take drops unusable values and writes the field it is pointed to.
void take(const Column& column, InterfaceNames& names, std::string InterfaceName::*field, bool keepSet)
{
    for (const Varbind& varbind : column) {
        if (varbind.type != kOctets || varbind.index.size() != 1 || varbind.index[0] == 0 || varbind.bytes.empty())
            continue;
        std::string& value = names[varbind.index[0]].*field;
        if (!keepSet || value.empty())
            value = varbind.bytes;
    }
}

}  // namespace

InterfaceNames interfaceNames(const Column& ifName, const Column& ifDescr, const Column& ifAlias)
{
    InterfaceNames names;
    take(ifName, names, &InterfaceName::name, false);
    // Must come after ifName: keepSet leaves a name that is already there, so ifDescr only fills
    // the gaps.
    take(ifDescr, names, &InterfaceName::name, true);
    take(ifAlias, names, &InterfaceName::alias, false);
    return names;
}

}  // namespace cli::snmp
