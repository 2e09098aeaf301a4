// The application object and the start and end of a program.
#pragma once

#include "platform/ui/wnd.h"

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);  // one at a time; registers itself
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    HICON LoadIcon(UINT nIDResource) const;

    CWnd* m_pMainWnd = nullptr;
    CString m_strTitle;         // message-box caption
    CString m_strHelpFilePath;  // where the help file would be

    // Shows the help file, or says that it was not found.
    void OnHelp();

protected:
    DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();

void AfxEnableControlContainer();
BOOL Enable3dControlsStatic();  // TRUE; nothing to do here

// The framework's entry point: sets the error mode and title, runs InitInstance and, when it
// returns FALSE, the exit processing. The programs' main() is this (afx_main library).
int AfxWinMain(int argc, char** argv);
