// The seam under the dialog code's LoadLibraryA and friends: the system's loader by default, a
// fake module in tests. Each face defines the calls behind it.
#pragma once

#include "platform/windef.h"

namespace platform {

class ModuleLoader {
public:
    virtual ~ModuleLoader() = default;
    virtual HMODULE load(const char* name) = 0;
    virtual FARPROC symbol(HMODULE module, const char* name) = 0;
    virtual BOOL release(HMODULE module) = 0;
};

// Null restores the system's loader. Not owned.
void setModuleLoader(ModuleLoader* loader);

}  // namespace platform
