// The single warning about missing or unreadable registry files.
#include "cli/common/vendor_text.h"

#include "cli/common/standard_streams.h"

namespace cli {

// Reports at most one message: the registry files' problems joined with "; ", or, only when there
// are none, why no index is kept. It belongs after the lookups, since the registry opens its index
// at the first address that needs it.
void warnAboutVendorData(const char* program, const std::string& directory, const VendorRegistry& registry)
{
    if (registry.problems().empty()) {
        if (!registry.cacheProblem().empty())
            writeMessage(program, "warning: the vendor index cannot be kept (" + registry.cacheProblem()
                                      + "); the registry files are read at every run");
        return;
    }
    std::string files;
    for (const std::string& problem : registry.problems()) {
        if (!files.empty())
            files += "; ";
        files += problem;
    }
    // One readable file is enough to turn "no" into "incomplete".
    const bool none = !registry.hasData();
    writeMessage(program, std::string("warning: ") + (none ? "no" : "incomplete") + " vendor names from " + directory + " ("
                              + files + ")");
}

}  // namespace cli
