// How a vendor answer reads for people and which JSON members it gives.
#pragma once

#include "cli/common/vendor_registry.h"

#include <string>

namespace cli {

// The vendor column: the name, "(locally administered)", "(unknown vendor)", or empty.
[[nodiscard]] std::string vendorCell(const VendorAnswer& answer);

// Writes the problems of the registry files as one warning on standard error, once per registry.
void warnAboutVendorData(const char* program, const std::string& directory, const VendorRegistry& registry);

}  // namespace cli
