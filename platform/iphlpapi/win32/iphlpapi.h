// The Windows face of the IP Helper records: the system's own, and the entry points' types.
#pragma once

#include "platform/win32/windows_api.h"

// The table's fixed part before its rows: dwNumEntries.
inline constexpr DWORD kIpNetTableHeaderSize = sizeof(DWORD);

// WINAPI: the 32-bit library's entry points clean their own stack.
using PFNGETIPNETTABLE = DWORD(WINAPI*)(PMIB_IPNETTABLE, PULONG, BOOL);
using PFNGETADAPTERSINFO = DWORD(WINAPI*)(PIP_ADAPTER_INFO, PULONG);
