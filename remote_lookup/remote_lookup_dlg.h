// Quistral's main dialog: finds the MAC address of a host named by host name or IPv4 address.
#pragma once

#include "frame/main_dialog_frame.h"
#include "platform/ui/afx.h"

class CRemoteLookupDlg : public CMainDialogFrame {
public:
    explicit CRemoteLookupDlg(CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    void OnFindNow();
    void OnByHostName();
    void OnByIp();

    // Copies the screen into the members; FALSE after telling the user what is missing.
    BOOL ValidateInput();
    // The MAC text that the neighbour table records for an IPv4 address text; empty when
    // there is none or the platform failed. Shows the query's messages, in their order.
    CString GetMacAddress(CString strIP);

    CIPAddressCtrl m_ipAddress;
    CString m_strHostName;
    CString m_strHost;
    CString m_strIP;
    CString m_strMAC;

    DECLARE_MESSAGE_MAP()
};
