// Keeps each radio button's tab stop as its template gives it: the system's button adds WS_TABSTOP
// to a radio when it is checked, which would open the dialog on the radio and let Tab land there.
#include "platform/ui/win32/win32_window.h"

#include <commctrl.h>

namespace {

constexpr UINT_PTR kSubclassId = 0x5154;  // ours among the button's subclasses

LRESULT CALLBACK keepTabStop(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR templateTabStop)
{
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(hwnd, &keepTabStop, kSubclassId);
    const LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
    if (message == BM_SETCHECK) {
        const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
        const LONG kept = templateTabStop ? (style | WS_TABSTOP) : (style & ~LONG(WS_TABSTOP));
        if (kept != style)
            SetWindowLongW(hwnd, GWL_STYLE, kept);
    }
    return result;
}

bool isRadio(const DialogControl& control)
{
    const DWORD type = control.style & BS_TYPEMASK;
    return std::string_view(control.windowClass) == WC_BUTTON && (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON);
}

}  // namespace

namespace platform::ui::win32 {

void keepTemplateTabStops(HWND dialog, const DialogTemplate& tpl)
{
    for (const DialogControl& control : tpl.controls) {
        if (!isRadio(control) || control.id == IDC_STATIC)
            continue;
        if (HWND radio = GetDlgItem(dialog, control.id))
            SetWindowSubclass(radio, &keepTabStop, kSubclassId, (control.style & WS_TABSTOP) ? 1 : 0);
    }
}

}  // namespace platform::ui::win32
