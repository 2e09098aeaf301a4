// The Windows face of run-time binding: the system's loader, reached through a seam so that tests
// can put a fake module in.
#pragma once

#include "platform/net/module_loader.h"
#include "platform/win32/windows_api.h"

namespace platform {

HMODULE loadModule(LPCSTR name);
FARPROC moduleSymbol(HMODULE module, LPCSTR name);
BOOL releaseModule(HMODULE module);

}  // namespace platform

// The dialog code calls the loader by its system names; as windows.h renames its A/W pairs,
// these names lead to the seam.
#define LoadLibraryA platform::loadModule
#define GetProcAddress platform::moduleSymbol
#define FreeLibrary platform::releaseModule
