// The MAC text both dialogs show: the first six address bytes as "02 - 1a - 0b - ff - 00 - 7e".
#pragma once

#include "platform/windef.h"

#include <string>

namespace frame {

inline constexpr int kMacBytes = 6;

// Reads exactly kMacBytes bytes from pAddress, whatever length the record claims.
[[nodiscard]] std::string MacText(const BYTE* pAddress);

}  // namespace frame
