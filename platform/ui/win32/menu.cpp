// CMenu on Win32: a wrapper of the system's menu handle, text through the W calls.
#include "platform/ui/menu.h"

#include "platform/ui/win32/win32_window.h"

#include <memory>
#include <unordered_map>

using namespace platform::ui::win32;

// Passes menu calls on to the system through a stored handle, converting text between UTF-8 and
// UTF-16. FromHandle keeps its wrappers in a process-wide map that owns them, so the same handle
// gives the same object again and callers must not delete it. A wrapper without a handle answers
// with FALSE, 0 or UINT(-1), depending on the call.
CMenu* CMenu::FromHandle(HMENU hMenu)
{
    if (!hMenu)
        return nullptr;
    // Wrappers hold nothing but the handle; one per menu lives as long as the process.
    static auto* wrappers = new std::unordered_map<HMENU, std::unique_ptr<CMenu>>;
    // A new handle gets an empty entry here, which is filled through this reference.
    std::unique_ptr<CMenu>& wrapper = (*wrappers)[hMenu];
    if (!wrapper) {
        wrapper = std::make_unique<CMenu>();
        wrapper->m_hMenu = hMenu;
    }
    return wrapper.get();
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
    if (!m_hMenu)
        return FALSE;
    if ((nFlags & MF_SEPARATOR) || !lpszNewItem)
        return AppendMenuW(m_hMenu, nFlags, nIDNewItem, nullptr);
    const std::wstring text = widen(lpszNewItem);
    return AppendMenuW(m_hMenu, nFlags, nIDNewItem, text.c_str());
}

UINT CMenu::GetMenuItemCount() const
{
    // The system's own failure value, -1, turns into the same UINT(-1).
    return m_hMenu ? UINT(::GetMenuItemCount(m_hMenu)) : UINT(-1);
}

UINT CMenu::GetMenuItemID(int nPos) const
{
    return m_hMenu ? ::GetMenuItemID(m_hMenu, nPos) : UINT(-1);
}

UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const
{
    return m_hMenu ? ::GetMenuState(m_hMenu, nID, nFlags) : UINT(-1);
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const
{
    rString.Empty();
    if (!m_hMenu)
        return 0;
    // Without a buffer the call only measures. nFlags says whether nIDItem is an identifier or a
    // position, so both calls must pass the same flags.
    const int length = GetMenuStringW(m_hMenu, nIDItem, nullptr, 0, nFlags);
    if (length <= 0)
        return 0;
    // For "Open" the length is 4, the buffer 5 with the terminator, and the text is cut back to
    // the 4 copied.
    std::wstring text(std::size_t(length) + 1, L'\0');
    const int copied = GetMenuStringW(m_hMenu, nIDItem, text.data(), length + 1, nFlags);
    text.resize(std::size_t(copied > 0 ? copied : 0));
    rString = CString(narrow(text));
    return rString.GetLength();
}
