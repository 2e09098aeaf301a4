// The single warning about missing or unreadable registry files.
#include "cli/common/vendor_text.h"

#include "cli/common/host_input.h"

#include <cstdio>

namespace cli {

void warnAboutVendorData(const char* program, const std::string& directory, const VendorRegistry& registry)
{
    // Unread files take precedence: a cache problem is told only when there is no other.
    if (registry.problems().empty()) {
        if (!registry.cacheProblem().empty())
            std::fprintf(stderr, "%s: warning: the vendor index cannot be kept (%s); the registry files are read at every run\n",
                         program, printable(registry.cacheProblem(), 1024).c_str());
        return;
    }
    std::string files;
    for (const std::string& problem : registry.problems()) {
        if (!files.empty())
            files += "; ";
        files += problem;
    }
    // hasData decides the wording: "no" when no file gave names, "incomplete" when some did. An
    // index that changed while in use also counts as incomplete, since its files had data.
    const bool none = !registry.hasData();
    std::fprintf(stderr, "%s: warning: %s vendor names from %s (%s)\n", program, none ? "no" : "incomplete",
                 printable(directory, 256).c_str(), printable(files, 1024).c_str());
}

}  // namespace cli
