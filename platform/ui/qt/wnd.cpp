// CCmdTarget and CWnd: message routing and the thin wrappers over our window objects.
#include "platform/ui/wnd.h"

#include "platform/ui/dialog.h"
#include "platform/ui/qt/qt_window.h"
#include "platform/ui/face.h"
#include "platform/ui/winapp.h"

#include <QApplication>
#include <QScreen>
#include <QWindow>

using namespace platform::ui;

// Ties C++ wrappers to window objects and turns wrapper calls into work on the Qt widget behind
// the window. The tie has two sides: m_hWnd leads from wrapper to window and the window's wnd
// leads back; Attach makes both links, Detach and the destructor break them. FromHandle goes the
// other way, from window to wrapper, and GetDlgItem, GetParent and GetFocus return what it finds.
// An unattached wrapper is a valid state, so calls that need a window test m_hWnd before they use
// it.
CWnd::~CWnd()
{
    if (!m_hWnd)
        return;
    // A temporary wrapper has m_hWnd set without being the window's wnd, so its end must leave the
    // attached wrapper's link alone.
    if (m_hWnd->wnd == this)
        m_hWnd->wnd = nullptr;
    m_hWnd = nullptr;
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    // An attached wrapper takes precedence over the temporary one, even if a temporary was made
    // earlier.
    if (hWnd->wnd)
        return hWnd->wnd;
    // The temporary is made once and owned by the window object, so repeated calls return the same
    // pointer; callers must not delete it.
    if (!hWnd->temporary) {
        hWnd->temporary = std::make_unique<CWnd>();
        // Only this side of the link is set. wnd stays null, so a real wrapper can still Attach to
        // the window later.
        hWnd->temporary->m_hWnd = hWnd;
    }
    return hWnd->temporary.get();
}

BOOL CWnd::Attach(HWND hWnd)
{
    // Refuses a null window, a wrapper that already holds a window, and a window attached to
    // another wrapper. A temporary wrapper does not count as attached.
    if (!hWnd || m_hWnd || (hWnd->wnd && hWnd->wnd != this))
        return FALSE;
    m_hWnd = hWnd;
    hWnd->wnd = this;
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND hWnd = m_hWnd;
    if (hWnd && hWnd->wnd == this)
        hWnd->wnd = nullptr;
    m_hWnd = nullptr;
    return hWnd;
}

CWnd* CWnd::GetDlgItem(int nID) const
{
    if (!m_hWnd)
        return nullptr;
    // Searches direct children only, in list order; if an id occurs twice, the first one is
    // returned.
    for (const auto& child : m_hWnd->children)
        if (child->id == nID)
            return FromHandle(child.get());
    return nullptr;
}

int CWnd::GetDlgCtrlID() const
{
    return m_hWnd ? m_hWnd->id : 0;
}

void CWnd::SetWindowText(LPCTSTR lpszString)
{
    if (m_hWnd)
        setWindowText(m_hWnd, lpszString ? lpszString : "");
}

void CWnd::GetWindowText(CString& rString) const
{
    rString = m_hWnd ? CString(windowText(m_hWnd)) : CString();
}

int CWnd::GetWindowTextLength() const
{
    return m_hWnd ? static_cast<int>(windowText(m_hWnd).size()) : 0;
}

BOOL CWnd::EnableWindow(BOOL bEnable)
{
    if (!m_hWnd || !m_hWnd->widget)
        return FALSE;
    // Read before the bit changes, because the result reports the earlier state: TRUE means the
    // window was disabled, not that the call succeeded.
    const BOOL wasDisabled = (m_hWnd->style & WS_DISABLED) ? TRUE : FALSE;
    if (bEnable)
        m_hWnd->style &= ~WS_DISABLED;
    else
        m_hWnd->style |= WS_DISABLED;
    m_hWnd->widget->setEnabled(bEnable != FALSE);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const
{
    return m_hWnd && m_hWnd->widget && !(m_hWnd->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL CWnd::IsWindowVisible() const
{
    return m_hWnd && m_hWnd->widget && m_hWnd->widget->isVisible() ? TRUE : FALSE;
}

BOOL CWnd::ShowWindow(int nCmdShow)
{
    if (!m_hWnd || !m_hWnd->widget)
        return FALSE;
    QWidget* w = m_hWnd->widget;
    const BOOL wasVisible = w->isVisible() ? TRUE : FALSE;
    switch (nCmdShow) {
    case SW_HIDE:
        w->hide();
        m_hWnd->style &= ~WS_VISIBLE;
        // Returns here so that the line after the switch does not set WS_VISIBLE again.
        return wasVisible;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        // Minimized and normal states belong to top-level widgets; an embedded control is just
        // shown.
        if (w->isWindow())
            w->showMinimized();
        else
            w->show();
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        if (w->isWindow())
            w->showNormal();
        else
            w->show();
        break;
    default:
        w->show();
        break;
    }
    m_hWnd->style |= WS_VISIBLE;
    return wasVisible;
}

CWnd* CWnd::SetFocus()
{
    // Taken before the focus moves, since afterwards GetFocus would report the new control.
    CWnd* previous = GetFocus();
    if (m_hWnd)
        focusControl(m_hWnd, Qt::OtherFocusReason);
    return previous;
}

CWnd* CWnd::GetFocus()
{
    QWidget* focus = QApplication::focusWidget();
    // Without a focus widget in the application, falls back to the one the active window
    // remembers, then to the one of the last active dialog.
    if (!focus) {
        if (QWidget* active = QApplication::activeWindow())
            focus = active->focusWidget();
    }
    if (!focus) {
        if (HWND dialog = lastActiveDialog(); dialog && dialog->widget)
            focus = dialog->widget->focusWidget();
    }
    // The focus may sit on an inner widget of a control, so the control that contains it is looked
    // up first.
    return focus ? FromHandle(controlContaining(focus)) : nullptr;
}

CWnd* CWnd::GetParent() const
{
    return m_hWnd ? FromHandle(m_hWnd->parent) : nullptr;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return m_hWnd ? sendMessage(m_hWnd, message, wParam, lParam) : 0;
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_hWnd || !m_hWnd->widget)
        return FALSE;
    HWND hwnd = m_hWnd;
    // The message is delivered later from the event loop, when the window may be gone. The
    // QPointer turns null once the widget is deleted, and the raw hwnd is used only after that
    // test.
    QPointer<QWidget> alive = m_hWnd->widget;
    QMetaObject::invokeMethod(
        m_hWnd->widget.data(),
        [hwnd, alive, message, wParam, lParam] {
            if (alive)
                sendMessage(hwnd, message, wParam, lParam);
        },
        Qt::QueuedConnection);
    return TRUE;
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const
{
    if (!m_hWnd || !(m_hWnd->style & WS_SYSMENU))
        return nullptr;
    // Reverting replaces the menu with a fresh one and returns null, so a caller who wants the new
    // menu must call again with FALSE.
    if (bRevert) {
        if (m_hWnd->systemMenu)
            destroyMenu(m_hWnd->systemMenu);
        m_hWnd->systemMenu = createSystemMenu(m_hWnd);
        return nullptr;
    }
    // Created on first use and kept in the window; the refresh below runs on each such call, so an
    // existing menu is brought up to date too.
    if (!m_hWnd->systemMenu)
        m_hWnd->systemMenu = createSystemMenu(m_hWnd);
    refreshSystemMenu(m_hWnd);
    return CMenu::FromHandle(m_hWnd->systemMenu);
}

BOOL CWnd::IsIconic() const
{
    return m_hWnd && m_hWnd->widget && m_hWnd->widget->isWindow() && m_hWnd->widget->isMinimized() ? TRUE
                                                                                                       : FALSE;
}

void CWnd::GetClientRect(LPRECT lpRect) const
{
    if (!lpRect)
        return;
    *lpRect = {0, 0, 0, 0};
    if (m_hWnd && m_hWnd->widget) {
        lpRect->right = m_hWnd->widget->width();
        lpRect->bottom = m_hWnd->widget->height();
    }
}

void CWnd::GetWindowRect(LPRECT lpRect) const
{
    if (!lpRect)
        return;
    *lpRect = {0, 0, 0, 0};
    if (!m_hWnd || !m_hWnd->widget)
        return;
    QWidget* w = m_hWnd->widget;
    // A top-level window is measured with its frame, a control by its own area in screen
    // coordinates. The right edge is left plus width because QRect::right() is one less: left 10
    // and width 100 give 110, not 109.
    QRect r = w->isWindow() ? w->frameGeometry() : QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    *lpRect = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    if (!m_hWnd || !m_hWnd->widget)
        return;
    QWidget* w = m_hWnd->widget;
    nWidth = std::max(nWidth, 0);
    nHeight = std::max(nHeight, 0);
    if (w->isWindow() && !(m_hWnd->style & WS_THICKFRAME))
        w->setFixedSize(nWidth, nHeight);  // a fixed frame keeps whatever size it is given
    w->setGeometry(x, y, nWidth, nHeight);
    if (bRepaint)
        w->update();
}

void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton)
{
    if (!m_hWnd)
        return;
    for (const auto& child : m_hWnd->children) {
        // With a range of 10 to 12 and 11 to check, 10 and 12 are cleared, 11 is set and other
        // children are untouched. A check id outside the range clears the whole group.
        if (child->id < nIDFirstButton || child->id > nIDLastButton)
            continue;
        sendMessage(child.get(), BM_SETCHECK, child->id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

UINT CWnd::IsDlgButtonChecked(int nIDButton) const
{
    CWnd* button = GetDlgItem(nIDButton);
    return button ? UINT(sendMessage(button->m_hWnd, BM_GETCHECK, 0, 0)) : 0;
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon)
{
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

HICON CWnd::GetIcon(BOOL bBigIcon) const
{
    if (!m_hWnd)
        return nullptr;
    return bBigIcon ? m_hWnd->bigIcon : m_hWnd->smallIcon;
}

DWORD CWnd::GetStyle() const
{
    return m_hWnd ? m_hWnd->style : 0;
}

DWORD CWnd::GetExStyle() const
{
    return m_hWnd ? m_hWnd->exStyle : 0;
}

void CWnd::Invalidate(BOOL)
{
    if (m_hWnd && m_hWnd->widget)
        m_hWnd->widget->update();
}

void CWnd::UpdateWindow()
{
    // repaint() paints before it returns, whereas the update() in Invalidate only schedules a
    // paint.
    if (m_hWnd && m_hWnd->widget && m_hWnd->widget->isVisible())
        m_hWnd->widget->repaint();
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    HWND hwnd = m_hWnd;
    // Only a window without a parent or a dialog is really destroyed. For a control the wrapper
    // just lets go, and FALSE tells the caller that the window still exists.
    if (hwnd->parent && !isDialogWindow(hwnd)) {
        Detach();  // a control lives as long as its dialog
        return FALSE;
    }
    destroyWindow(hwnd);
    return TRUE;
}

bool platform::ui::face::isDialog(HWND hwnd)
{
    return isDialogWindow(hwnd);
}

LRESULT platform::ui::face::defaultProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return defaultWindowProc(hwnd, message, wParam, lParam);
}
