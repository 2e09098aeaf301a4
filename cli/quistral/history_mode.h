// quistral-cli --history: what the station database knows about a MAC or an address.
#pragma once

#include "cli/common/output_buffer.h"
#include "cli/common/renderer.h"

#include <string>

namespace quistral {

// Each station of subject (every address a MAC had, every MAC an address had, with the interface
// and when first and last seen), then each event about it, oldest first. Returns the exit status:
// 0 when the database knows it, 1 when it does not, 2 when subject is neither or the database
// cannot be read (said here).
[[nodiscard]] int runHistory(const std::string& subject, const std::string& path, cli::Format format,
                             cli::OutputBuffer& out);

}  // namespace quistral
