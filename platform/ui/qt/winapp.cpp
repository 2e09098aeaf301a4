// The program's start and end on Qt, and where its help file is looked for.
#include "platform/ui/winapp.h"

#include "platform/ui/command_line.h"
#include "platform/ui/face.h"
#include "platform/ui/qt/qt_window.h"

#include <QApplication>

#include <cstdio>
#include <memory>

// Runs the program from creating QApplication, unless one exists, through InitInstance and the
// event loop to ExitInstance, whose result is the exit code. The help file is looked for beside
// the executable: "/opt/demo/tool.bin" gives "/opt/demo/tool.hlp".
std::string platform::ui::face::helpFilePath()
{
    const std::string path = platform::ui::exePath();
    const std::string dir = path.substr(0, path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/'));
    return dir + "/" + platform::ui::baseNameOf(path) + ".hlp";
}

int AfxWinMain(int argc, char** argv)
{
    std::unique_ptr<QApplication> application;
    if (!QApplication::instance()) {
        const platform::ui::DisplayFailureGuard guard;
        application = std::make_unique<QApplication>(argc, argv);
    }
    // The inner call returns the old mode while setting 0; the outer one puts it back with the two
    // flags added.
    SetErrorMode(SetErrorMode(0) | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);

    CWinApp* app = AfxGetApp();
    if (!app) {
        std::fprintf(stderr, "no application object\n");
        return 1;
    }
    if (app->m_strTitle.IsEmpty()) {
        if (const char* title = AfxFindString(0xE000); title && *title)
            app->m_strTitle = title;
        else if (argc > 0 && argv && argv[0] && *argv[0])
            app->m_strTitle = CString(platform::ui::baseNameOf(argv[0]));
        else
            app->m_strTitle = CString(platform::ui::exeBaseName());
    }
    // When InitInstance returns false the event loop is skipped, but ExitInstance still runs.
    if (!app->InitInstance())
        return app->ExitInstance();
    QApplication::exec();
    return app->ExitInstance();
}
