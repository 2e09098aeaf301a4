// The IP Helper module bound for one query: loaded by name, released exactly once when it goes.
#pragma once

#include "platform/windef.h"

namespace frame {

inline constexpr const char* kIpHelperModule = "iphlpapi.dll";
inline constexpr const char* kUnableToLink = "Unable to link to module";

class ModuleHandle {
public:
    explicit ModuleHandle(const char* pszName);
    ~ModuleHandle();
    ModuleHandle(const ModuleHandle&) = delete;
    ModuleHandle& operator=(const ModuleHandle&) = delete;

    [[nodiscard]] bool Loaded() const { return m_hModule != nullptr; }
    // Null when the module is not loaded or has no such entry point.
    [[nodiscard]] FARPROC Symbol(const char* pszName) const;

private:
    HMODULE m_hModule;
};

}  // namespace frame
