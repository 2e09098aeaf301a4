// Run-time binding on Windows: the system's loader by default, a test's through the seam.
#include "platform/net/module.h"

#include <atomic>

// Below the seam the system's own calls are meant.
#undef LoadLibraryA
#undef GetProcAddress
#undef FreeLibrary

namespace platform {
namespace {

class SystemLoader final : public ModuleLoader {
public:
    HMODULE load(const char* name) override { return ::LoadLibraryA(name); }

    FARPROC symbol(HMODULE module, const char* name) override
    {
        // The generic pointer type is the one every entry point's type converts from quietly.
        return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
    }

    BOOL release(HMODULE module) override { return ::FreeLibrary(module); }
};

SystemLoader g_systemLoader;
std::atomic<ModuleLoader*> g_loader{nullptr};

ModuleLoader& currentLoader()
{
    ModuleLoader* loader = g_loader.load();
    return loader != nullptr ? *loader : g_systemLoader;
}

}  // namespace

void setModuleLoader(ModuleLoader* loader) { g_loader = loader; }

HMODULE loadModule(LPCSTR name) { return currentLoader().load(name); }

FARPROC moduleSymbol(HMODULE module, LPCSTR name)
{
    if (module == nullptr || name == nullptr)
        return nullptr;
    return currentLoader().symbol(module, name);
}

BOOL releaseModule(HMODULE module)
{
    if (module == nullptr)
        return FALSE;
    return currentLoader().release(module);
}

}  // namespace platform
