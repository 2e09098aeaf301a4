// Process-wide odds and ends on Win32: the module, the common controls, the program's file name,
// and where the framework places a dialog.
#include "platform/ui/win32/win32_window.h"

#include <algorithm>

namespace platform::ui::win32 {

// Answers questions about the running process and gives a new dialog its place on the screen. The
// program's name comes from exePath through baseNameOf, so it is empty when the path cannot be
// read. centreDialog works on a window that already exists, because it measures the real frame.
HINSTANCE instance()
{
    return GetModuleHandleW(nullptr);
}

void registerCommonControls()
{
    // The static's initialiser runs on the first call only; later calls do nothing.
    static const bool registered = [] {
        INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_INTERNET_CLASSES};
        return InitCommonControlsEx(&controls) != FALSE;
    }();
    (void)registered;
}

std::string exePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (n == 0)
            return {};
        // A count equal to the buffer size means the path was cut off, so the buffer doubles, from
        // 260 to 520 and on, until the path fits.
        if (n < path.size()) {
            path.resize(n);
            return narrow(path);
        }
        path.resize(path.size() * 2);
    }
}

std::string baseNameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("\\/");
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

std::string exeBaseName()
{
    return baseNameOf(exePath());
}

void centreDialog(HWND dialog, const DialogTemplate& tpl, HWND owner)
{
    // A template with a position or a placement style of its own is left alone.
    if (tpl.x != 0 || tpl.y != 0 || (tpl.style & (DS_ABSALIGN | DS_CENTER | DS_CENTERMOUSE)))
        return;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(owner ? owner : dialog, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT area = monitor.rcWork;
    // The work area stands in when the owner is missing, hidden or minimised.
    RECT over = area;
    if (owner && IsWindowVisible(owner) && !IsIconic(owner))
        GetWindowRect(owner, &over);
    RECT frame{};
    GetWindowRect(dialog, &frame);
    const LONG width = frame.right - frame.left;
    const LONG height = frame.bottom - frame.top;
    // With an owner from 100 to 900 and a dialog 300 wide, x is 100 + (800 - 300) / 2 = 350.
    LONG x = over.left + (over.right - over.left - width) / 2;
    LONG y = over.top + (over.bottom - over.top - height) / 2;
    // Kept inside the work area.
    x = std::max(area.left, std::min(x, area.right - width));
    // The maximum is taken last, so the top edge wins when the dialog is too tall: with a work
    // area from 0 to 700 and a height of 900, y goes to -200 and then to 0.
    y = std::max(area.top, std::min(y, area.bottom - height));
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace platform::ui::win32
