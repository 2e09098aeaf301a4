// Run-time binding of the modules we ship, by absolute path from the running program.
#include "platform/net/module.h"

#include "platform/net/module_file.h"

#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <system_error>

namespace platform {
namespace {

constexpr const char* kIpHelperName = "iphlpapi.dll";
constexpr const char* kIpHelperFile = "iphlpapi.so";

std::filesystem::path programDirectory()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        std::fprintf(stderr, "cannot find the running program: %s\n", error.message().c_str());
        return {};
    }
    return self.parent_path();
}

// The system loader, with a record of the handles it gave out, so that a stray handle is
// refused instead of reaching dlclose.
class SystemLoader final : public ModuleLoader {
public:
    HMODULE load(const char* name) override
    {
        const std::string path = modulePath(name);
        if (path.empty())
            return nullptr;
        OpenedModule opened = openModuleFile(path);
        if (opened.missing)
            return nullptr;
        if (!opened.file) {
            std::fprintf(stderr, "cannot load module %s: %s\n", path.c_str(), opened.problem.c_str());
            return nullptr;
        }
        // Loading the descriptor that was checked leaves no moment to put another file at the path.
        const std::string checked = "/proc/self/fd/" + std::to_string(opened.file.get());
        void* handle = ::dlopen(checked.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            std::fprintf(stderr, "cannot load module %s: %s\n", path.c_str(), ::dlerror());
            return nullptr;
        }
        std::lock_guard lock(mutex_);
        Open& open = open_[handle];
        // The loader knows an object by the name it was opened by: while it stays loaded, that
        // descriptor stays open, so no other file is opened under the same name meanwhile.
        if (open.count++ == 0)
            open.file = std::move(opened.file);
        return static_cast<HMODULE>(handle);
    }

    FARPROC symbol(HMODULE module, const char* name) override
    {
        if (name == nullptr || !isOpen(module))
            return nullptr;
        return reinterpret_cast<FARPROC>(::dlsym(module, name));
    }

    BOOL release(HMODULE module) override
    {
        UniqueFd file;
        {
            std::lock_guard lock(mutex_);
            const auto it = open_.find(module);
            if (it == open_.end())
                return FALSE;
            if (--it->second.count == 0) {
                file = std::move(it->second.file);
                open_.erase(it);
            }
        }
        if (::dlclose(module) != 0) {
            std::fprintf(stderr, "cannot release module: %s\n", ::dlerror());
            return FALSE;
        }
        return TRUE;
    }

private:
    struct Open {
        int count = 0;
        UniqueFd file;
    };

    bool isOpen(HMODULE module)
    {
        std::lock_guard lock(mutex_);
        return open_.count(module) != 0;
    }

    std::mutex mutex_;
    std::map<void*, Open> open_;
};

SystemLoader& systemLoader()
{
    static SystemLoader loader;
    return loader;
}

std::atomic<ModuleLoader*> g_loader{nullptr};

ModuleLoader& currentLoader()
{
    ModuleLoader* loader = g_loader.load();
    return loader != nullptr ? *loader : systemLoader();
}

}  // namespace

void setModuleLoader(ModuleLoader* loader) { g_loader = loader; }

std::string modulePath(const char* name)
{
    if (name == nullptr || ::strcasecmp(name, kIpHelperName) != 0)
        return {};
    const std::filesystem::path directory = programDirectory();
    if (directory.empty())
        return {};
    return (directory / QN_MODULE_RELDIR / kIpHelperFile).lexically_normal().string();
}

}  // namespace platform

HMODULE LoadLibraryA(LPCSTR lpLibFileName) { return platform::currentLoader().load(lpLibFileName); }

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName)
{
    if (hModule == nullptr || lpProcName == nullptr)
        return nullptr;
    return platform::currentLoader().symbol(hModule, lpProcName);
}

BOOL FreeLibrary(HMODULE hLibModule)
{
    if (hLibModule == nullptr)
        return FALSE;
    return platform::currentLoader().release(hLibModule);
}
