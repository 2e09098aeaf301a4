// The IP Helper module bound for one query: loaded by name, released exactly once when it goes.
#include "frame/module_handle.h"

#include "platform/net/module.h"

namespace frame {

ModuleHandle::ModuleHandle(const char* pszName) : m_hModule(LoadLibraryA(pszName)) {}

ModuleHandle::~ModuleHandle()
{
    if (m_hModule != nullptr)
        (void)FreeLibrary(m_hModule);
}

FARPROC ModuleHandle::Symbol(const char* pszName) const
{
    // A null handle must not reach the symbol lookup, which would search the program itself.
    return m_hModule != nullptr ? GetProcAddress(m_hModule, pszName) : nullptr;
}

}  // namespace frame
