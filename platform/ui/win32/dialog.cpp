// CDialog on Win32: template dialogs run by the system's dialog manager, and our message maps
// reached through the window procedure we put in front of it.
#include "platform/ui/dialog.h"

#include "platform/ui/gdi.h"
#include "platform/ui/face.h"
#include "platform/ui/win32/win32_window.h"
#include "platform/ui/winapp.h"

#include <unordered_map>

using namespace platform::ui::win32;
namespace face = platform::ui::face;

namespace {

// What the dialog procedure needs while the system builds a dialog.
struct Creation {
    // Borrowed pointers. The Creation is a local of runModal or createDialog, and WM_INITDIALOG is
    // handled before the creating call returns, so it must not be kept beyond that.
    CDialog* dialog;
    const DialogTemplate* tpl;
    HWND owner;
};

// Filled in dialogProc and emptied at WM_NCDESTROY; callDefault finds the dialog manager's
// procedure here.
std::unordered_map<HWND, WNDPROC> g_originalProcs;  // dialogs whose window procedure is ours

BOOL CALLBACK collectChild(HWND child, LPARAM list)
{
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
    return TRUE;
}

void detachChildren(HWND dialog)
{
    // Handles are gathered first, so no wrapper is detached while the system is still enumerating.
    // Nested children are included.
    std::vector<HWND> children;
    EnumChildWindows(dialog, &collectChild, reinterpret_cast<LPARAM>(&children));
    for (HWND child : children)
        detachWnd(child);
}

LRESULT CALLBACK framedProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // At WM_DESTROY the children still exist and can be enumerated; by WM_NCDESTROY they are gone.
    if (message == WM_DESTROY)
        detachChildren(hwnd);
    if (message == WM_ICONERASEBKGND)
        recordPaint({platform::ui::PaintOp::Kind::EraseIconBackground, hwnd, reinterpret_cast<HDC>(wParam)});
    CWnd* wnd = attachedWnd(hwnd);
    // F1 reaches a dialog as WM_HELP where the system makes that of it; the framework makes it the
    // ID_HELP command, which the application object answers.
    if (message == WM_HELP && wnd) {
        wnd->WindowProc(WM_COMMAND, MAKEWPARAM(ID_HELP, 0), 0);
        return TRUE;
    }
    // The message is handled before the clean-up below, so the last message still reaches the
    // wrapper and the original procedure.
    const LRESULT result = wnd ? wnd->WindowProc(message, wParam, lParam) : callDefault(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        const auto at = g_originalProcs.find(hwnd);
        if (at != g_originalProcs.end()) {
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(at->second));
            g_originalProcs.erase(at);
        }
        detachWnd(hwnd);
        dropDeadTemporaries();
    }
    return result;
}

void setTemplateIcons(HWND hwnd, const DialogTemplate& tpl)
{
    for (const DialogControl& control : tpl.controls) {
        // The class must be tested as well, because other classes use the same style bits: 3 is
        // SS_ICON for a static but BS_AUTOCHECKBOX for a button.
        if ((control.style & SS_TYPEMASK) != SS_ICON || std::string_view(control.windowClass) != WC_STATIC)
            continue;
        if (HICON icon = AfxLoadIcon(control.iconId))
            SendDlgItemMessageW(hwnd, control.id, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    }
}

}  // namespace

namespace platform::ui::win32 {

LRESULT callDefault(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // For a dialog of ours the saved procedure is needed: the window's current one is framedProc,
    // which would lead back here without end.
    const auto at = g_originalProcs.find(hwnd);
    const WNDPROC proc = at != g_originalProcs.end()
                             ? at->second
                             : reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC));
    return CallWindowProcW(proc, hwnd, message, wParam, lParam);
}

INT_PTR CALLBACK dialogProc(HWND hwnd, UINT message, WPARAM, LPARAM lParam)
{
    if (message != WM_INITDIALOG)
        return FALSE;  // the dialog manager's default processing
    // From here the dialog joins our routing: the wrapper is attached first, then framedProc goes
    // in front, so messages sent during the steps below already reach the CDialog.
    const Creation& creation = *reinterpret_cast<const Creation*>(lParam);
    CDialog* dialog = creation.dialog;
    attachWnd(hwnd, dialog);
    g_originalProcs[hwnd] =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&framedProc)));
    // Icons and tab stops are set before OnInitDialog, which thus finds the controls finished and
    // may change them.
    setTemplateIcons(hwnd, *creation.tpl);
    keepTemplateTabStops(hwnd, *creation.tpl);

    RECT before{};
    GetWindowRect(hwnd, &before);
    const BOOL focusFirst = dialog->OnInitDialog();
    // OnInitDialog may have destroyed the window, and then nothing is left to place.
    if (!IsWindow(hwnd))
        return FALSE;
    // A dialog that OnInitDialog left hidden and unmoved is placed by the framework.
    RECT after{};
    GetWindowRect(hwnd, &after);
    // Only the top left corner is compared, so a dialog that merely changed its size is still
    // centred.
    if (!IsWindowVisible(hwnd) && before.left == after.left && before.top == after.top)
        centreDialog(hwnd, *creation.tpl, creation.owner);
    return focusFirst;
}

}  // namespace platform::ui::win32

CDialog::~CDialog()
{
    // Destroying the object takes a window that is still open with it; IsWindow skips a handle
    // whose window has already gone.
    if (m_hWnd && IsWindow(m_hWnd))
        ::DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
}

INT_PTR face::runModal(CDialog& dialog, const DialogTemplate& tpl, HWND owner)
{
    // Must come before creation, since a template naming an unregistered control class fails to
    // open.
    registerCommonControls();
    const std::vector<DWORD> bytes = buildDialogTemplate(tpl);
    Creation creation{&dialog, &tpl, owner};
    // Does not return until the dialog ends, so the template bytes and creation stay alive
    // throughout. The result is the value given to EndDialog, or -1 if the dialog could not be
    // created.
    const INT_PTR result = DialogBoxIndirectParamW(instance(), reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()),
                                                   owner, &dialogProc, reinterpret_cast<LPARAM>(&creation));
    dialog.m_hWnd = nullptr;
    return result;
}

bool face::createDialog(CDialog& dialog, const DialogTemplate& tpl, HWND owner)
{
    registerCommonControls();
    const std::vector<DWORD> bytes = buildDialogTemplate(tpl);
    Creation creation{&dialog, &tpl, owner};
    HWND hwnd = CreateDialogIndirectParamW(instance(), reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), owner,
                                           &dialogProc, reinterpret_cast<LPARAM>(&creation));
    // A handle alone is not enough: the dialog must also still be attached to it after
    // OnInitDialog has run.
    return hwnd && dialog.m_hWnd == hwnd;
}

HWND face::topLevelOf(HWND hwnd)
{
    // GA_ROOT follows parents, not owners, so an owned dialog is its own top level.
    return GetAncestor(hwnd, GA_ROOT);
}

void CDialog::EndDialog(int nResult)
{
    m_nModalResult = nResult;
    // The system only marks the dialog as ended here; the window goes away when the modal loop in
    // runModal finishes.
    if (m_hWnd)
        ::EndDialog(m_hWnd, nResult);
}

std::string face::controlText(HWND hwnd)
{
    return windowText(hwnd);
}

void face::setControlText(HWND hwnd, const char* utf8)
{
    setWindowText(hwnd, utf8);
}
