// The one warning about vendor data that could not be read.
#pragma once

#include "cli/common/vendor_registry.h"

#include <string>

namespace cli {

// Writes the problems of the registry files as one warning on standard error, once per registry.
void warnAboutVendorData(const char* program, const std::string& directory, const VendorRegistry& registry);

}  // namespace cli
