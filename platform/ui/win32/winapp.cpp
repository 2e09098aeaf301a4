// The application object on Win32, the program's start and end, and help.
#include "platform/ui/winapp.h"

#include "platform/ui/message_box.h"
#include "platform/ui/win32/win32_window.h"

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
    std::string path = platform::ui::win32::exePath();
    const std::size_t slash = path.find_last_of("\\/");
    const std::size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.erase(dot);
    m_strHelpFilePath = CString(path + ".HLP");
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
    // No help file belongs to the system; the user learns where it was looked for.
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

int AfxWinMain(int, char**)
{
    platform::ui::win32::registerCommonControls();
    SetErrorMode(SetErrorMode(0) | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);

    CWinApp* app = AfxGetApp();
    if (!app) {
        std::fputs("no application object\n", stderr);
        return 1;
    }
    if (app->m_strTitle.IsEmpty()) {
        if (const char* title = AfxFindString(0xE000); title && *title)
            app->m_strTitle = title;
        else
            app->m_strTitle = CString(platform::ui::win32::exeBaseName());
    }
    if (!app->InitInstance())
        return app->ExitInstance();
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        HWND top = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
        if (top && IsDialogMessageW(top, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return app->ExitInstance();
}
