// Wrappers of the template controls that dialog code binds with DDX_Control.
#pragma once

#include "platform/ui/wnd.h"

class CListBox : public CWnd {
public:
    int AddString(LPCTSTR lpszItem);  // LB_ADDSTRING: index of the new line, or LB_ERR
    int GetCount() const;
    int GetText(int nIndex, CString& rString) const;
    void ResetContent();
};

class CIPAddressCtrl : public CWnd {
public:
    BOOL IsBlank() const;                // IPM_ISBLANK
    int GetAddress(DWORD& dwAddress);    // IPM_GETADDRESS: count of non-blank fields
    void SetAddress(DWORD dwAddress);    // IPM_SETADDRESS
    void ClearAddress();                 // IPM_CLEARADDRESS
};

// The IP address control packs its fields with the first in the most significant byte.
inline constexpr LPARAM MAKEIPADDRESS(BYTE b1, BYTE b2, BYTE b3, BYTE b4)
{
    return LPARAM((DWORD(b1) << 24) | (DWORD(b2) << 16) | (DWORD(b3) << 8) | DWORD(b4));
}
