// Run-time binding of our own modules by their platform names.
#pragma once

#if defined(_WIN32)
#include "platform/net/win32/module.h"
#else

#include "platform/net/module_loader.h"
#include "platform/windef.h"

#include <string>

// "iphlpapi.dll" names our IP Helper module, found next to the running program.
HMODULE LoadLibraryA(LPCSTR lpLibFileName);
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
BOOL FreeLibrary(HMODULE hLibModule);

namespace platform {

// Absolute path of the shared object that a module name stands for, from the running
// program's own location; empty for a name we do not ship.
std::string modulePath(const char* name);

}  // namespace platform

#endif  // _WIN32
