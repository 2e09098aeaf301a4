// Vendor answers in words, and the single warning about missing registry files.
#include "cli/common/vendor_text.h"

#include "cli/common/host_input.h"

#include <cstdio>

namespace cli {

std::string vendorCell(const VendorAnswer& answer)
{
    switch (answer.status) {
    case VendorStatus::Found:
        return answer.name;
    case VendorStatus::LocallyAdministered:
        return "(locally administered)";
    case VendorStatus::Unregistered:
        return "(unknown vendor)";
    case VendorStatus::NotApplicable:
    case VendorStatus::NoData:
        break;
    }
    return {};
}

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
