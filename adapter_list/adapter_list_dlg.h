// Nembrin's main dialog: the MAC address of each of this machine's adapters, one per line.
#pragma once

#include "frame/main_dialog_frame.h"
#include "platform/iphlpapi/iphlpapi.h"
#include "platform/ui/afx.h"

class CAdapterListDlg : public CMainDialogFrame {
public:
    explicit CAdapterListDlg(CWnd* pParent = nullptr);
    ~CAdapterListDlg() override;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    // Adds one MAC line per adapter to the list, then shows the query's messages; the result is
    // always empty.
    CString ListAdapterMacs();

    CListBox m_lstAdapters;
    // The query binds the module in its own scope and releases it there; these stay null, so
    // that no member holds a released module or its entry point.
    PFNGETADAPTERSINFO m_pfnGetAdaptersInfo = nullptr;
    HMODULE m_hIpHlpApi = nullptr;

    DECLARE_MESSAGE_MAP()
};
