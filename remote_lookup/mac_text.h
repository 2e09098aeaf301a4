// The MAC text: six address bytes as lowercase hex pairs joined by " - ".
#pragma once

#include "platform/ui/cstring.h"

namespace remote_lookup {

inline constexpr int kMacBytes = 6;

// Reads exactly kMacBytes bytes from pAddress.
CString FormatMacText(const BYTE* pAddress);

}  // namespace remote_lookup
