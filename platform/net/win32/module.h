// The Windows face of run-time binding: the system's loader, reached through a seam so that tests
// can put a fake module in.
#pragma once

#include "platform/win32/windows_api.h"

namespace platform {

// What the dialog code's LoadLibraryA and friends call; by default the system's own.
class ModuleLoader {
public:
    virtual ~ModuleLoader() = default;
    virtual HMODULE load(const char* name) = 0;
    virtual FARPROC symbol(HMODULE module, const char* name) = 0;
    virtual BOOL release(HMODULE module) = 0;
};

// Null restores the system loader. Not owned.
void setModuleLoader(ModuleLoader* loader);

HMODULE loadModule(LPCSTR name);
FARPROC moduleSymbol(HMODULE module, LPCSTR name);
BOOL releaseModule(HMODULE module);

}  // namespace platform

// The dialog code calls the loader by its system names; as windows.h renames its A/W pairs,
// these names lead to the seam.
#define LoadLibraryA platform::loadModule
#define GetProcAddress platform::moduleSymbol
#define FreeLibrary platform::releaseModule
