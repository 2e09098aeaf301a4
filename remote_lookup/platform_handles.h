// Owners of what the neighbour-table lookup takes from the platform: a module and a system text.
#pragma once

#include "platform/windef.h"

namespace remote_lookup {

// Releases a loaded module with FreeLibrary exactly once.
class ModuleHandle {
public:
    explicit ModuleHandle(HMODULE hModule) : m_hModule(hModule) {}
    ~ModuleHandle();
    ModuleHandle(const ModuleHandle&) = delete;
    ModuleHandle& operator=(const ModuleHandle&) = delete;

private:
    HMODULE m_hModule;
};

// The system's text for a status code, released with LocalFree.
class SystemText {
public:
    explicit SystemText(DWORD dwMessageId);
    ~SystemText();
    SystemText(const SystemText&) = delete;
    SystemText& operator=(const SystemText&) = delete;

    bool Has() const { return m_pszText != nullptr; }
    const char* Text() const { return m_pszText; }

private:
    char* m_pszText = nullptr;
};

}  // namespace remote_lookup
