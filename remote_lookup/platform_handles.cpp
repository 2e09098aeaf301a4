// Owners of what the neighbour-table lookup takes from the platform: a module and a system text.
#include "remote_lookup/platform_handles.h"

#include "platform/net/message_text.h"
#include "platform/net/module.h"

namespace remote_lookup {

ModuleHandle::~ModuleHandle()
{
    if (m_hModule != nullptr)
        FreeLibrary(m_hModule);
}

SystemText::SystemText(DWORD dwMessageId)
{
    const DWORD dwLength = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM,
        nullptr, dwMessageId, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<LPSTR>(&m_pszText), 0, nullptr);
    // No text: nothing was allocated.
    if (dwLength == 0)
        m_pszText = nullptr;
}

SystemText::~SystemText()
{
    if (m_pszText != nullptr)
        LocalFree(m_pszText);
}

}  // namespace remote_lookup
