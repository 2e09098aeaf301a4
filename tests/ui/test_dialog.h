// A dialog class on the test template that records what reaches it.
#pragma once

#include "platform/ui/afx.h"

#include "tests/ui/test_resources.h"

#include <vector>

class CTestDlg : public CDialog {
public:
    explicit CTestDlg(UINT nIDTemplate = IDD_TEST, CWnd* pParent = nullptr) : CDialog(nIDTemplate, pParent) {}

    CString m_strName;
    CString m_strResult;
    CString m_strNoStop;
    CListBox m_list;
    CIPAddressCtrl m_address;
    bool m_bindControls = true;  // the no-default template has only the name edit

    std::vector<int> commands;     // handlers that ran, by control id
    std::vector<UINT> sysCommands; // WM_SYSCOMMAND ids that reached the map
    int okCount = 0;
    int cancelCount = 0;

    using CDialog::m_nIDHelp;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;

    void OnGo() { commands.push_back(IDC_T_GO); }
    void OnOther() { commands.push_back(IDC_T_OTHER); }
    void OnOne() { commands.push_back(IDC_T_ONE); }
    void OnListChange() { commands.push_back(IDC_T_LIST); }
    void OnSysCommand(UINT nID, LPARAM lParam);

    DECLARE_MESSAGE_MAP()
};

// Its map adds an entry of its own for the Go button, ahead of the base's.
class CDerivedTestDlg : public CTestDlg {
public:
    using CTestDlg::CTestDlg;
    std::vector<int> derivedCommands;

protected:
    void OnGoDerived() { derivedCommands.push_back(IDC_T_GO); }

    DECLARE_MESSAGE_MAP()
};

// An application object whose map sends ID_HELP to CWinApp::OnHelp, as the programs' maps do.
class CTestApp : public CWinApp {
public:
    CTestApp() = default;
    int initCalls = 0;
    BOOL initResult = FALSE;
    BOOL InitInstance() override
    {
        ++initCalls;
        return initResult;
    }
    int ExitInstance() override { return 42; }

protected:
    DECLARE_MESSAGE_MAP()
};
