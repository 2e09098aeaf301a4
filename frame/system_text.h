// The system's text for a status code, copied out of the block the platform allocates for it.
#pragma once

#include "platform/windef.h"

#include <optional>
#include <string>

namespace frame {

// Nullopt when the system has no text for the code.
[[nodiscard]] std::optional<std::string> SystemText(DWORD dwStatus);

// The system's text, or "Error #<code>" for a code without one, so that no failure goes unsaid.
[[nodiscard]] std::string StatusReport(DWORD dwStatus);

}  // namespace frame
