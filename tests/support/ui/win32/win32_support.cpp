// Helpers for dialog tests on the Win32 face.
#include "tests/support/ui/win32/win32_support.h"

#include <deque>
#include <utility>

namespace qntest {

// Drives real system dialogs and reads back their state: keys are posted to the focused window,
// pump passes them through the dialog manager, and the result comes from the system's own focus
// and controls. The recorders hold the message-box and paint seams while they live and set them to
// null at the end. Actions meant for a modal loop wait in g_actions, where one timer per whenIdle
// call takes one of them. Queue, focus and key state belong to the calling thread, so it must be
// the one that owns the windows.
RecordingPresenter::RecordingPresenter()
{
    platform::ui::setMessageBoxPresenter(this);
}

RecordingPresenter::~RecordingPresenter()
{
    platform::ui::setMessageBoxPresenter(nullptr);
}

std::vector<std::string> RecordingPresenter::texts() const
{
    std::vector<std::string> result;
    for (const Box& box : boxes)
        result.push_back(box.text);
    return result;
}

int RecordingPresenter::show(const platform::ui::MessageBoxRequest& request)
{
    boxes.push_back({request.owner, request.caption, request.text, request.type, request.helpId});
    if (onShow)
        onShow(boxes.back());
    // Read after onShow, so the callback can still choose the answer.
    return answer;
}

RecordingPaint::RecordingPaint()
{
    platform::ui::setPaintRecorder(this);
}

RecordingPaint::~RecordingPaint()
{
    platform::ui::setPaintRecorder(nullptr);
}

void RecordingPaint::record(const platform::ui::PaintOp& op)
{
    ops.push_back(op);
}

void pump()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        HWND top = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
        // When this returns true the message has been handled, and dispatching it again would
        // deliver it twice.
        if (top && IsDialogMessageW(top, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

namespace {

LPARAM keyData(UINT vk, bool up)
{
    const UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    // The low word is the repeat count and the scan code starts at bit 16. Bits 30 and 31 mark a
    // release: scan code 0x0F gives 0x000F0001 down and 0xC00F0001 up.
    LPARAM data = 1 | LPARAM(scan << 16);
    if (up)
        data |= LPARAM(3u) << 30;
    return data;
}

void holdShift(bool held)
{
    // Posted key messages leave the thread's key state alone, and Shift+Tab is told from Tab by
    // that state. Reading it first preserves the other keys.
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[VK_SHIFT] = held ? 0x80 : 0;
    state[VK_LSHIFT] = held ? 0x80 : 0;
    SetKeyboardState(state);
}

}  // namespace

void pressKey(UINT vk, bool shift)
{
    holdShift(shift);
    HWND focus = GetFocus();
    PostMessageW(focus, WM_KEYDOWN, vk, keyData(vk, false));
    pump();
    // The press may have moved the focus, and the release belongs to the new holder. With no focus
    // the message goes to the thread's queue, where pump accepts it.
    focus = GetFocus();
    PostMessageW(focus, WM_KEYUP, vk, keyData(vk, true));
    pump();
    holdShift(false);
}

void pressKey(Key key)
{
    switch (key) {
    case Key::Tab:
        return pressKey(VK_TAB);
    case Key::ShiftTab:
        return pressKey(VK_TAB, true);
    case Key::Left:
        return pressKey(VK_LEFT);
    case Key::Right:
        return pressKey(VK_RIGHT);
    case Key::Up:
        return pressKey(VK_UP);
    case Key::Down:
        return pressKey(VK_DOWN);
    case Key::Enter:
        return pressKey(VK_RETURN);
    case Key::Escape:
        return pressKey(VK_ESCAPE);
    case Key::Space:
        return pressKey(VK_SPACE);
    }
}

void focusByDialogManager(const CWnd& dlg, int id)
{
    // TRUE says that the first parameter is the control's handle and not a direction.
    SendMessageW(dlg.m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg.m_hWnd, id)), TRUE);
    pump();
}

std::optional<KeyOutcome> playOnMainDialog(CWinApp& app, CDialog& dlg, const KeySequenceTable& table,
                                           const KeySequence& sequence)
{
    app.m_pMainWnd = &dlg;
    std::optional<KeyOutcome> outcome;
    if (dlg.Create()) {
        pump();
        for (Key key : sequence.keys)
            pressKey(key);
        outcome = keyOutcome(dlg, table);
        dlg.DestroyWindow();
    }
    app.m_pMainWnd = nullptr;
    return outcome;
}

void typeText(const std::wstring& text)
{
    for (wchar_t c : text) {
        PostMessageW(GetFocus(), WM_CHAR, WPARAM(c), 1);
        pump();
    }
}

int focusedControlId(const CWnd& dlg)
{
    HWND focus = GetFocus();
    // Climbs from a window inside a control to the dialog's direct child; running out of parents
    // gives 0.
    while (focus && GetParent(focus) != dlg.m_hWnd)
        focus = GetParent(focus);
    return focus ? GetDlgCtrlID(focus) : 0;
}

std::string controlText(const CWnd& dlg, int id)
{
    CString text;
    if (CWnd* control = dlg.GetDlgItem(id))
        control->GetWindowText(text);
    return text.str();
}

namespace {

std::deque<std::function<void()>> g_actions;

void CALLBACK runAction(HWND, UINT, UINT_PTR id, DWORD)
{
    // A timer repeats until it is killed, and an action that runs its own loop would let it fire
    // again.
    KillTimer(nullptr, id);
    if (g_actions.empty())
        return;
    // Taken off the queue before it runs, since the action may queue another or enter a loop that
    // runs the next one.
    std::function<void()> action = std::move(g_actions.front());
    g_actions.pop_front();
    action();
}

struct PopupSearch {
    HWND owner;
    HWND found;
};

BOOL CALLBACK findPopup(HWND hwnd, LPARAM lParam)
{
    auto* search = reinterpret_cast<PopupSearch*>(lParam);
    // Being enabled matters: a popup disabled beneath its own modal box is passed over. FALSE
    // below stops the enumeration at the first match.
    if (GetWindow(hwnd, GW_OWNER) == search->owner && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

void whenIdle(std::function<void()> action)
{
    g_actions.push_back(std::move(action));
    // Without a window the system picks a new timer identifier, so calls do not replace each
    // other's timers. The callback runs from whichever loop dispatches the message, a modal one
    // included.
    SetTimer(nullptr, 0, 1, &runAction);
}

HWND ownedPopup(HWND owner)
{
    PopupSearch search{owner, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), &findPopup, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace qntest
