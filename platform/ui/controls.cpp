// The list box and IP address control wrappers: the messages they send, and what they answer
// without a window (LB_ERR, a blank address, nothing changed).
#include "platform/ui/controls.h"

#include "platform/ui/face.h"

// Each wrapper method checks for a window and then passes its call on to the control behind
// m_hWnd, mostly as a list box or IP address message. The wrappers keep no copy of the contents,
// so every answer comes from the control itself. A null line is added as an empty one.
int CListBox::AddString(LPCTSTR lpszItem)
{
    return m_hWnd ? int(platform::ui::face::addListLine(m_hWnd, lpszItem ? lpszItem : "")) : int(LB_ERR);
}

int CListBox::GetCount() const
{
    return m_hWnd ? int(platform::ui::face::sendMessage(m_hWnd, LB_GETCOUNT, 0, 0)) : int(LB_ERR);
}

int CListBox::GetText(int nIndex, CString& rString) const
{
    // Emptied first, so a failed call leaves no old text behind. An empty line returns 0, distinct
    // from LB_ERR, and lengths count UTF-8 bytes.
    rString.Empty();
    std::optional<std::string> line = m_hWnd ? platform::ui::face::listLine(m_hWnd, nIndex) : std::nullopt;
    if (!line)
        return int(LB_ERR);
    rString = CString(std::move(*line));
    return rString.GetLength();
}

void CListBox::ResetContent()
{
    if (m_hWnd)
        platform::ui::face::sendMessage(m_hWnd, LB_RESETCONTENT, 0, 0);
}

BOOL CIPAddressCtrl::IsBlank() const
{
    return m_hWnd && platform::ui::face::sendMessage(m_hWnd, IPM_ISBLANK, 0, 0) ? TRUE : FALSE;
}

int CIPAddressCtrl::GetAddress(DWORD& dwAddress)
{
    // Cleared up front, so without a window the caller reads address 0 along with a count of 0.
    dwAddress = 0;
    return m_hWnd ? int(platform::ui::face::sendMessage(m_hWnd, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&dwAddress)))
                  : 0;
}

void CIPAddressCtrl::SetAddress(DWORD dwAddress)
{
    if (m_hWnd)
        platform::ui::face::sendMessage(m_hWnd, IPM_SETADDRESS, 0, LPARAM(dwAddress));
}

void CIPAddressCtrl::ClearAddress()
{
    if (m_hWnd)
        platform::ui::face::sendMessage(m_hWnd, IPM_CLEARADDRESS, 0, 0);
}
