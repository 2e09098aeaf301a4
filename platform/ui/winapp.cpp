// The application object, the program's start and end, and help.
#include "platform/ui/winapp.h"

#include "platform/ui/command_line.h"
#include "platform/ui/message_box.h"
#include "platform/ui/qt_window.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
// Holds the single application object and runs the program around it. The constructor registers
// the object here, so it must exist before AfxWinMain, which sets up Qt, settles the title, calls
// InitInstance, runs the event loop and ends with ExitInstance.
CWinApp* g_app = nullptr;
}

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR lpszAppName)
{
    if (g_app) {
        std::fprintf(stderr, "CWinApp: a second application object while one exists\n");
        std::abort();
    }
    g_app = this;
    if (lpszAppName)
        m_strTitle = lpszAppName;
    const std::string path = platform::ui::exePath();
    const std::string dir = path.substr(0, path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/'));
    m_strHelpFilePath = CString(dir + "/" + platform::ui::baseNameOf(path) + ".hlp");
}

CWinApp::~CWinApp()
{
    // Clearing the pointer lets another application object be created afterwards.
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

int AfxWinMain(int argc, char** argv)
{
    std::unique_ptr<QApplication> application;
    // An existing QApplication is reused and not owned; one made here lives until this function
    // returns, after ExitInstance.
    if (!QApplication::instance()) {
        const platform::ui::DisplayFailureGuard guard;
        application = std::make_unique<QApplication>(argc, argv);
    }
    // The inner call returns the previous mode while setting zero; the outer one puts that mode
    // back with the two flags added.
    SetErrorMode(SetErrorMode(0) | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);

    CWinApp* app = AfxGetApp();
    if (!app) {
        std::fprintf(stderr, "no application object\n");
        return 1;
    }
    // A name given to the constructor wins, then the string resource, then the base name of
    // argv[0], then that of the executable.
    if (app->m_strTitle.IsEmpty()) {
        if (const char* title = AfxFindString(0xE000); title && *title)
            app->m_strTitle = title;
        else if (argc > 0 && argv && argv[0] && *argv[0])
            app->m_strTitle = CString(platform::ui::baseNameOf(argv[0]));
        else
            app->m_strTitle = CString(platform::ui::exeBaseName());
    }
    // A FALSE from InitInstance skips the event loop, but ExitInstance still runs and supplies the
    // exit code.
    if (!app->InitInstance())
        return app->ExitInstance();
    QApplication::exec();
    return app->ExitInstance();
}
