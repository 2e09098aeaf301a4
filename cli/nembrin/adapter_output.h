// nembrin-cli's adapters as rows of the adapter row type, in any output format.
#pragma once

#include "cli/common/output_buffer.h"
#include "cli/common/renderer.h"
#include "cli/nembrin/adapters.h"

#include <vector>

namespace nembrin {

void writeAdapters(const std::vector<Adapter>& adapters, cli::Format format, cli::OutputBuffer& out);

}  // namespace nembrin
