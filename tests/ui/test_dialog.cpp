// The recording test dialog.
#include "tests/ui/test_dialog.h"

// Connects the test dialog's controls to members and handlers. The overrides record first and then
// call CDialog, so the normal behaviour still follows.
BEGIN_MESSAGE_MAP(CTestDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_BN_CLICKED(IDC_T_GO, OnGo)
    ON_BN_CLICKED(IDC_T_OTHER, OnOther)
    ON_BN_CLICKED(IDC_T_ONE, OnOne)
    ON_LBN_SELCHANGE(IDC_T_LIST, OnListChange)
END_MESSAGE_MAP()

void CTestDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_T_NAME, m_strName);
    // Templates 201 and 202 lack the controls below, so dialogs on them clear this flag before the
    // exchange runs.
    if (!m_bindControls)
        return;
    DDX_Control(pDX, IDC_T_LIST, m_list);
    DDX_Control(pDX, IDC_T_ADDRESS, m_address);
    DDX_Text(pDX, IDC_T_RESULT, m_strResult);
    DDX_Text(pDX, IDC_T_NOSTOP, m_strNoStop);
}

void CTestDlg::OnOK()
{
    ++okCount;
    CDialog::OnOK();
}

void CTestDlg::OnCancel()
{
    ++cancelCount;
    CDialog::OnCancel();
}

void CTestDlg::OnSysCommand(UINT nID, LPARAM lParam)
{
    sysCommands.push_back(nID);
    CDialog::OnSysCommand(nID, lParam);
}

// Handles Go itself; entries missing here, such as Other, are found in CTestDlg's map.
BEGIN_MESSAGE_MAP(CDerivedTestDlg, CTestDlg)
    ON_BN_CLICKED(IDC_T_GO, OnGoDerived)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
    ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()
