// The remote lookup dialog: construction, data exchange, start-up, the two modes and the end.
#include "remote_lookup/remote_lookup_dlg.h"

#include "res/quistral/quistral_resource.h"

CRemoteLookupDlg::CRemoteLookupDlg(CWnd* pParent)
    : CMainDialogFrame(IDD_MAIN_DIALOG, pParent)
{
}

void CRemoteLookupDlg::DoDataExchange(CDataExchange* pDX)
{
    CMainDialogFrame::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_IPADDRESS, m_ipAddress);
    DDX_Text(pDX, IDC_HOSTNAME_EDIT, m_strHostName);
    DDX_Text(pDX, IDC_HOST_EDIT, m_strHost);
    DDX_Text(pDX, IDC_IP_EDIT, m_strIP);
    DDX_Text(pDX, IDC_MAC_EDIT, m_strMAC);
}

BEGIN_MESSAGE_MAP(CRemoteLookupDlg, CMainDialogFrame)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_BN_CLICKED(IDC_FIND_NOW, OnFindNow)
    ON_BN_CLICKED(IDC_BY_HOSTNAME, OnByHostName)
    ON_BN_CLICKED(IDC_BY_IP, OnByIp)
END_MESSAGE_MAP()

BOOL CRemoteLookupDlg::OnInitDialog()
{
    CMainDialogFrame::OnInitDialog();
    InitFrame();

    CheckRadioButton(IDC_BY_HOSTNAME, IDC_BY_IP, IDC_BY_HOSTNAME);
    GetDlgItem(IDC_IPADDRESS)->EnableWindow(FALSE);
    return TRUE;
}

void CRemoteLookupDlg::OnByHostName()
{
    GetDlgItem(IDC_HOSTNAME_EDIT)->EnableWindow(TRUE);
    GetDlgItem(IDC_IPADDRESS)->EnableWindow(FALSE);
    GetDlgItem(IDC_HOSTNAME_EDIT)->SetFocus();
}

void CRemoteLookupDlg::OnByIp()
{
    GetDlgItem(IDC_HOSTNAME_EDIT)->EnableWindow(FALSE);
    GetDlgItem(IDC_IPADDRESS)->EnableWindow(TRUE);
    GetDlgItem(IDC_IPADDRESS)->SetFocus();
}

// Enter presses "Find Now!", the default button; an IDOK command alone must not end the dialog.
void CRemoteLookupDlg::OnOK()
{
}
