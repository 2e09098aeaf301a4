// The control wrappers on Win32: the list box and the SysIPAddress32 common control.
#include "platform/ui/controls.h"

#include "platform/ui/win32/win32_window.h"

using namespace platform::ui::win32;

// Turns each call into a window message to the wrapped control, with text widened to UTF-16 on the
// way in and narrowed on the way out. Without a window nothing is sent: the list box calls that
// return a value give LB_ERR, and the address calls report not blank and no fields.
int CListBox::AddString(LPCTSTR lpszItem)
{
    if (!m_hWnd)
        return int(LB_ERR);
    const std::wstring item = widen(lpszItem ? lpszItem : "");
    return int(SendMessageW(m_hWnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str())));
}

int CListBox::GetCount() const
{
    return m_hWnd ? int(SendMessageW(m_hWnd, LB_GETCOUNT, 0, 0)) : int(LB_ERR);
}

int CListBox::GetText(int nIndex, CString& rString) const
{
    // Emptied first, so the caller finds no old text after an error return.
    rString.Empty();
    if (!m_hWnd)
        return int(LB_ERR);
    const LRESULT length = SendMessageW(m_hWnd, LB_GETTEXTLEN, WPARAM(nIndex), 0);
    if (length == LB_ERR)
        return int(LB_ERR);
    // LB_GETTEXTLEN leaves out the terminator that LB_GETTEXT writes, hence one more character
    // here; the resize below drops it again.
    std::wstring text(std::size_t(length) + 1, L'\0');
    const LRESULT copied = SendMessageW(m_hWnd, LB_GETTEXT, WPARAM(nIndex), reinterpret_cast<LPARAM>(text.data()));
    if (copied == LB_ERR)
        return int(LB_ERR);
    text.resize(std::size_t(copied));
    rString = CString(narrow(text));
    return rString.GetLength();
}

void CListBox::ResetContent()
{
    if (m_hWnd)
        SendMessageW(m_hWnd, LB_RESETCONTENT, 0, 0);
}

BOOL CIPAddressCtrl::IsBlank() const
{
    return m_hWnd && SendMessageW(m_hWnd, IPM_ISBLANK, 0, 0) ? TRUE : FALSE;
}

int CIPAddressCtrl::GetAddress(DWORD& dwAddress)
{
    dwAddress = 0;
    // The result is the number of fields filled in, not a success flag.
    return m_hWnd ? int(SendMessageW(m_hWnd, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&dwAddress))) : 0;
}

void CIPAddressCtrl::SetAddress(DWORD dwAddress)
{
    if (m_hWnd)
        SendMessageW(m_hWnd, IPM_SETADDRESS, 0, LPARAM(dwAddress));
}

void CIPAddressCtrl::ClearAddress()
{
    if (m_hWnd)
        SendMessageW(m_hWnd, IPM_CLEARADDRESS, 0, 0);
}
