// The single warning about missing or unreadable registry files.
#include "cli/common/vendor_text.h"

#include "cli/common/host_input.h"

#include <cstdio>

namespace cli {

void warnAboutVendorData(const char* program, const std::string& directory, const VendorRegistry& registry)
{
    if (registry.problems().empty())
        return;
    std::string files;
    for (const std::string& problem : registry.problems()) {
        if (!files.empty())
            files += "; ";
        files += problem;
    }
    const bool none = !registry.hasData();
    std::fprintf(stderr, "%s: warning: %s vendor names from %s (%s)\n", program, none ? "no" : "incomplete",
                 printable(directory, 256).c_str(), printable(files, 1024).c_str());
}

}  // namespace cli
