// The application object, the same on both faces; each face starts and runs the program itself.
#include "platform/ui/winapp.h"

#include "platform/ui/face.h"
#include "platform/ui/gdi.h"
#include "platform/ui/message_box.h"

#include <cstdio>
#include <cstdlib>

namespace {
CWinApp* g_app = nullptr;
}

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR lpszAppName)
{
    if (g_app) {
        std::fputs("CWinApp: a second application object while one exists\n", stderr);
        std::abort();
    }
    g_app = this;
    if (lpszAppName)
        m_strTitle = lpszAppName;
    m_strHelpFilePath = CString(platform::ui::face::helpFilePath());
}

CWinApp::~CWinApp()
{
    if (g_app == this)
        g_app = nullptr;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    return 0;
}

HICON CWinApp::LoadIcon(UINT nIDResource) const
{
    return AfxLoadIcon(nIDResource);
}

void CWinApp::OnHelp()
{
    // No help viewer belongs to the system; the user learns where the file was looked for.
    CString text;
    text.Format("Cannot find the help file %s.", m_strHelpFilePath.GetString());
    AfxMessageBox(text.GetString(), MB_OK | MB_ICONEXCLAMATION, 0);
}

CWinApp* AfxGetApp()
{
    return g_app;
}

CWnd* AfxGetMainWnd()
{
    return g_app ? g_app->m_pMainWnd : nullptr;
}

void AfxEnableControlContainer() {}

BOOL Enable3dControlsStatic()
{
    return TRUE;
}
