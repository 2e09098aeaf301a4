// Process-wide odds and ends: the error mode, system metrics and the program's own file name.
#include "platform/ui/qt/qt_window.h"
#include "platform/ui/winuser.h"

#include <QGuiApplication>
#include <QScreen>

#include <unistd.h>

#include <climits>

namespace {
// Answers process-wide questions from a stored error mode, fixed icon sizes, the primary screen
// and the link to the running executable. Metrics it does not know give 0, as do screen sizes
// without a GUI application or screen.
UINT g_errorMode = 0;
}

UINT SetErrorMode(UINT uMode)
{
    const UINT previous = g_errorMode;
    g_errorMode = uMode;
    return previous;
}

int GetSystemMetrics(int nIndex)
{
    switch (nIndex) {
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        QScreen* screen = QGuiApplication::instance() ? QGuiApplication::primaryScreen() : nullptr;
        if (!screen)
            return 0;
        return nIndex == SM_CXSCREEN ? screen->geometry().width() : screen->geometry().height();
    }
    default:
        return 0;
    }
}

namespace platform::ui {

std::string exePath()
{
    char buffer[PATH_MAX];
    // readlink writes no terminator, so the string is built from the returned count; a failure
    // gives an empty path.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, std::size_t(n)) : std::string();
}

std::string baseNameOf(const std::string& path)
{
    std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    const std::size_t dot = name.find_last_of('.');
    // A leading dot is not an extension: "/opt/tool.bin" gives "tool", but ".tool" stays whole.
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

std::string exeBaseName()
{
    return baseNameOf(exePath());
}

}  // namespace platform::ui
