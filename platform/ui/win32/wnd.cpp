// CCmdTarget and CWnd on Win32: message routing through the maps and thin wrappers of the
// like-named USER32 calls.
#include "platform/ui/wnd.h"

#include "platform/ui/menu.h"
#include "platform/ui/win32/win32_window.h"
#include "platform/ui/face.h"
#include "platform/ui/winapp.h"

#include <memory>
#include <unordered_map>
#include <vector>

using namespace platform::ui::win32;

namespace {

// Ties window handles to CWnd objects and forwards CWnd calls to the system. Two maps hold the
// ties: this one has objects attached by their owners and does not own them, the other owns
// wrappers made on demand. FromHandle looks here first and falls back to a temporary wrapper, so
// callers get an object for any non-null handle. Attaching, detaching and destroying must keep the
// maps and each object's m_hWnd in step. Most wrappers give a neutral result when the object has
// no window.
std::unordered_map<HWND, CWnd*> g_attached;
// Wrappers owned by this map; a pointer to one dies when its entry is erased.
std::unordered_map<HWND, std::unique_ptr<CWnd>> g_temporary;

bool isDialogClass(HWND hwnd)
{
    // Sixteen characters are enough: a longer class name is cut to fifteen, which still cannot
    // equal the six of the dialog class.
    wchar_t name[16] = {};
    return GetClassNameW(hwnd, name, 16) > 0 && std::wstring_view(name) == L"#32770";
}

}  // namespace

namespace platform::ui::win32 {

CWnd* attachedWnd(HWND hwnd)
{
    const auto at = g_attached.find(hwnd);
    return at == g_attached.end() ? nullptr : at->second;
}

void attachWnd(HWND hwnd, CWnd* wnd)
{
    g_attached[hwnd] = wnd;
    wnd->m_hWnd = hwnd;
}

void detachWnd(HWND hwnd)
{
    // The object is cleared only if it still names this window; it may have moved to another
    // since.
    if (CWnd* wnd = attachedWnd(hwnd); wnd && wnd->m_hWnd == hwnd)
        wnd->m_hWnd = nullptr;
    g_attached.erase(hwnd);
    g_temporary.erase(hwnd);
}

void dropDeadTemporaries()
{
    // The system may reuse the value of a destroyed handle, so entries for dead windows must not
    // linger.
    std::erase_if(g_temporary, [](const auto& entry) { return !IsWindow(entry.first); });
}

}  // namespace platform::ui::win32

CWnd::~CWnd()
{
    // A temporary wrapper is not in g_attached, so its end must not remove the object attached to
    // the same window.
    if (m_hWnd && attachedWnd(m_hWnd) == this)
        g_attached.erase(m_hWnd);
    m_hWnd = nullptr;
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    if (CWnd* wnd = attachedWnd(hWnd))
        return wnd;
    // The lookup inserts an empty slot for a new handle; later calls return the same wrapper until
    // the entry is erased.
    std::unique_ptr<CWnd>& temporary = g_temporary[hWnd];
    if (!temporary) {
        temporary = std::make_unique<CWnd>();
        temporary->m_hWnd = hWnd;
    }
    return temporary.get();
}

BOOL CWnd::Attach(HWND hWnd)
{
    // An object holds one window at a time: Detach must come before a second Attach.
    if (!hWnd || m_hWnd || !IsWindow(hWnd))
        return FALSE;
    if (CWnd* other = attachedWnd(hWnd); other && other != this)
        return FALSE;
    // Frees the temporary wrapper, so a pointer FromHandle gave out earlier for this window is no
    // longer valid.
    g_temporary.erase(hWnd);
    attachWnd(hWnd, this);
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND hWnd = m_hWnd;
    if (hWnd && attachedWnd(hWnd) == this)
        g_attached.erase(hWnd);
    m_hWnd = nullptr;
    return hWnd;
}

CWnd* CWnd::GetDlgItem(int nID) const
{
    return m_hWnd ? FromHandle(::GetDlgItem(m_hWnd, nID)) : nullptr;
}

int CWnd::GetDlgCtrlID() const
{
    return m_hWnd ? ::GetDlgCtrlID(m_hWnd) : 0;
}

void CWnd::SetWindowText(LPCTSTR lpszString)
{
    setWindowText(m_hWnd, lpszString);
}

void CWnd::GetWindowText(CString& rString) const
{
    rString = CString(windowText(m_hWnd));
}

int CWnd::GetWindowTextLength() const
{
    // Measures the same text that GetWindowText copies, so the two agree on length.
    return static_cast<int>(windowText(m_hWnd).size());
}

BOOL CWnd::EnableWindow(BOOL bEnable)
{
    return m_hWnd ? ::EnableWindow(m_hWnd, bEnable) : FALSE;
}

BOOL CWnd::IsWindowEnabled() const
{
    return m_hWnd ? ::IsWindowEnabled(m_hWnd) : FALSE;
}

BOOL CWnd::IsWindowVisible() const
{
    return m_hWnd ? ::IsWindowVisible(m_hWnd) : FALSE;
}

BOOL CWnd::ShowWindow(int nCmdShow)
{
    return m_hWnd ? ::ShowWindow(m_hWnd, nCmdShow) : FALSE;
}

CWnd* CWnd::SetFocus()
{
    // Read before the focus moves. GetFocus is used rather than the system call's result so that
    // an inner field is reported as its whole control.
    CWnd* previous = GetFocus();
    if (m_hWnd)
        ::SetFocus(m_hWnd);
    return previous;
}

CWnd* CWnd::GetFocus()
{
    // A control made of windows (the address control's fields) counts as the control itself.
    HWND focus = ::GetFocus();
    // Climbs until the parent is a dialog. With focus in a field of an address control, the first
    // step reaches the control, and the next finds the dialog as its parent and stops.
    while (focus && (GetWindowLongW(focus, GWL_STYLE) & WS_CHILD)) {
        HWND parent = ::GetParent(focus);
        if (!parent || isDialogClass(parent))
            break;
        focus = parent;
    }
    return FromHandle(focus);
}

CWnd* CWnd::GetParent() const
{
    return m_hWnd ? FromHandle(::GetParent(m_hWnd)) : nullptr;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return m_hWnd ? SendMessageW(m_hWnd, message, wParam, lParam) : 0;
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The null check matters: PostMessageW with a null window would post to the thread's queue
    // instead.
    return m_hWnd ? PostMessageW(m_hWnd, message, wParam, lParam) : FALSE;
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const
{
    if (!m_hWnd)
        return nullptr;
    return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert));
}

BOOL CWnd::IsIconic() const
{
    return m_hWnd ? ::IsIconic(m_hWnd) : FALSE;
}

void CWnd::GetClientRect(LPRECT lpRect) const
{
    if (!lpRect)
        return;
    *lpRect = {0, 0, 0, 0};
    if (m_hWnd)
        ::GetClientRect(m_hWnd, lpRect);
}

void CWnd::GetWindowRect(LPRECT lpRect) const
{
    if (!lpRect)
        return;
    *lpRect = {0, 0, 0, 0};
    if (m_hWnd)
        ::GetWindowRect(m_hWnd, lpRect);
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    if (m_hWnd)
        ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton)
{
    if (m_hWnd)
        ::CheckRadioButton(m_hWnd, nIDFirstButton, nIDLastButton, nIDCheckButton);
}

UINT CWnd::IsDlgButtonChecked(int nIDButton) const
{
    return m_hWnd ? ::IsDlgButtonChecked(m_hWnd, nIDButton) : 0;
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon)
{
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

HICON CWnd::GetIcon(BOOL bBigIcon) const
{
    if (!m_hWnd)
        return nullptr;
    return reinterpret_cast<HICON>(SendMessageW(m_hWnd, WM_GETICON, bBigIcon ? ICON_BIG : ICON_SMALL, 0));
}

DWORD CWnd::GetStyle() const
{
    return m_hWnd ? DWORD(GetWindowLongW(m_hWnd, GWL_STYLE)) : 0;
}

DWORD CWnd::GetExStyle() const
{
    return m_hWnd ? DWORD(GetWindowLongW(m_hWnd, GWL_EXSTYLE)) : 0;
}

void CWnd::Invalidate(BOOL bErase)
{
    // InvalidateRect with a null window would redraw every window on the screen, hence the check.
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, bErase);
}

void CWnd::UpdateWindow()
{
    if (m_hWnd)
        ::UpdateWindow(m_hWnd);
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    HWND hwnd = m_hWnd;
    const BOOL destroyed = ::DestroyWindow(hwnd);
    // Uses the local handle, since detachWnd clears m_hWnd and may delete this very object if it
    // is a temporary wrapper. No member may be touched after it.
    if (destroyed)
        detachWnd(hwnd);
    return destroyed;
}

bool platform::ui::face::isDialog(HWND hwnd)
{
    return isDialogClass(hwnd);
}

LRESULT platform::ui::face::defaultProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return callDefault(hwnd, message, wParam, lParam);
}
