// The program's start and end on Win32, and where its help file is looked for.
#include "platform/ui/winapp.h"

#include "platform/ui/face.h"
#include "platform/ui/win32/win32_window.h"

#include <cstdio>

// Runs a Win32 program from start to exit code. AfxWinMain prepares the process, settles the
// title, then lets InitInstance decide whether the message loop runs; ExitInstance supplies the
// result either way. The help path is the executable's own path with its extension replaced.
std::string platform::ui::face::helpFilePath()
{
    std::string path = platform::ui::win32::exePath();
    const std::size_t slash = path.find_last_of("\\/");
    const std::size_t dot = path.find_last_of('.');
    // A dot in a folder name is no extension: "C:\my.app\tool" keeps its whole path and gains
    // ".HLP".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.erase(dot);
    return path + ".HLP";
}

int AfxWinMain(int, char**)
{
    platform::ui::win32::registerCommonControls();
    // The inner call returns the current mode while clearing it; the outer one puts it back with
    // two flags added.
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
    // GetMessageW gives 0 for WM_QUIT and -1 on error, so both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        HWND top = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
        // Dialog keys such as Tab are handled here; a message taken this way must not be
        // dispatched again.
        if (top && IsDialogMessageW(top, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return app->ExitInstance();
}
