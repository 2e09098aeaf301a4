// The window calls behind the control wrappers on Win32: the W messages, lines widened and narrowed.
#include "platform/ui/face.h"

#include "platform/ui/win32/win32_window.h"

namespace face = platform::ui::face;
using platform::ui::win32::narrow;
using platform::ui::win32::widen;

// Passes control messages straight to the system and converts list box lines between UTF-8 and
// UTF-16 on the way in and out.
LRESULT face::sendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessageW(hwnd, message, wParam, lParam);
}

LRESULT face::addListLine(HWND list, const std::string& utf8)
{
    const std::wstring line = widen(utf8);
    return SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

std::optional<std::string> face::listLine(HWND list, int index)
{
    // An index outside the list yields LB_ERR and so no value, which differs from an empty line.
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, WPARAM(index), 0);
    if (length == LB_ERR)
        return std::nullopt;
    // One extra character for the terminator LB_GETTEXT writes; the resize below drops it.
    std::wstring line(std::size_t(length) + 1, L'\0');
    const LRESULT copied = SendMessageW(list, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(line.data()));
    if (copied == LB_ERR)
        return std::nullopt;
    line.resize(std::size_t(copied));
    return narrow(line);
}
