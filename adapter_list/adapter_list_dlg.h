// Nembrin's main dialog: the MAC address of each of this machine's adapters, one per line.
#pragma once

#include "frame/main_dialog_frame.h"
#include "platform/ui/afx.h"

class CAdapterListDlg : public CMainDialogFrame {
public:
    explicit CAdapterListDlg(CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    // Adds one MAC line per adapter to the list, then shows the query's messages; the result is
    // always empty.
    CString ListAdapterMacs();

    CListBox m_lstAdapters;

    DECLARE_MESSAGE_MAP()
};
