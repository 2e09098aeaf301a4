// nembrin-cli's adapters as aligned text or as `ip -j addr show` objects.
#pragma once

#include "cli/common/output_buffer.h"
#include "cli/nembrin/adapters.h"

#include <vector>

namespace nembrin {

void writeAdaptersText(const std::vector<Adapter>& adapters, cli::OutputBuffer& out);
void writeAdaptersJson(const std::vector<Adapter>& adapters, cli::OutputBuffer& out);

}  // namespace nembrin
