// The window registry: handles to widgets and back, message dispatch and the dialog's default processing.
#include "platform/ui/dialog.h"
#include "platform/ui/qt/qt_window.h"

#include <QEventLoop>
#include <QPainter>
#include <QVariant>
#include <QWindow>

#include <algorithm>
#include <cstring>

namespace platform::ui {

namespace {

// Ties each HWND to its widget, the handle holding a QPointer and the widget holding the handle in
// a property, and routes messages between them. sendMessage goes to the attached CWnd first;
// defaultWindowProc then picks dialogProc or controlProc by whether the handle is in g_dialogs. A
// dialog must therefore be registered before it gets dialog processing. destroyWindow undoes all
// these links before it frees anything, and ModalDisable relies on them to tell whether its window
// still exists.
constexpr const char* kHandleProperty = "qn_hwnd";
std::vector<HWND> g_dialogs;  // live dialog windows, in creation order
std::vector<HWND> g_modal;    // dialogs in DoModal, innermost last

HWND cancelControl(HWND dialog)
{
    for (const auto& child : dialog->children)
        if (child->id == IDCANCEL)
            return child.get();
    return nullptr;
}

void applyWindowIcon(HWND hwnd)
{
    if (!hwnd->widget)
        return;
    // Both icons' sizes go into one QIcon so that Qt can choose between them. With neither set,
    // the empty icon clears the old one.
    QIcon icon;
    for (HICON h : {hwnd->bigIcon, hwnd->smallIcon}) {
        if (!h)
            continue;
        for (const QSize& size : qtIcon(h).availableSizes())
            icon.addPixmap(qtIcon(h).pixmap(size));
    }
    hwnd->widget->setWindowIcon(icon);
}

LRESULT dialogSysCommand(HWND hwnd, WPARAM wParam)
{
    QWidget* w = hwnd->widget;
    // The low four bits are not part of the command: 0xF012 is handled as 0xF010, SC_MOVE.
    switch (UINT(wParam) & 0xFFF0) {
    case SC_CLOSE: {
        HWND cancel = cancelControl(hwnd);
        if (cancel && (cancel->style & WS_DISABLED))
            return 0;  // a disabled Cancel button keeps the dialog open
        // Closing is sent as a Cancel click, so the dialog's own handler decides what happens. It
        // is sent even without a Cancel control, with a null handle.
        sendMessage(hwnd, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case SC_MINIMIZE:
        if (w)
            w->showMinimized();
        return 0;
    case SC_RESTORE:
        if (w)
            w->showNormal();
        return 0;
    case SC_MAXIMIZE:
        if (w && (hwnd->style & WS_MAXIMIZEBOX))
            w->showMaximized();
        return 0;
    case SC_MOVE:
        if (w && w->windowHandle())
            w->windowHandle()->startSystemMove();
        return 0;
    case SC_SIZE:
        if (w && w->windowHandle() && (hwnd->style & WS_THICKFRAME))
            w->windowHandle()->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
        return 0;
    case SC_KEYMENU:
        if (w)
            openSystemMenu(hwnd, w->mapToGlobal(QPoint(0, 0)));
        return 0;
    default:
        return 0;
    }
}

LRESULT dialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SYSCOMMAND:
        return dialogSysCommand(hwnd, wParam);
    case WM_CLOSE:
        return dialogSysCommand(hwnd, SC_CLOSE);
    case WM_PAINT: {
        CPaintDC dc(CWnd::FromHandle(hwnd));  // validates; the widget draws its own background
        return 0;
    }
    case WM_ICONERASEBKGND: {
        HDC hdc = reinterpret_cast<HDC>(wParam);
        recordPaint({PaintOp::Kind::EraseIconBackground, hwnd, hdc});
        if (isLiveContext(hdc) && hdc->painter && hwnd->widget)
            hdc->painter->fillRect(hwnd->widget->rect(), hwnd->widget->palette().window());
        return 1;
    }
    case WM_QUERYDRAGICON:
        return reinterpret_cast<LRESULT>(hwnd->bigIcon ? hwnd->bigIcon : hwnd->smallIcon);
    case WM_SETICON: {
        HICON icon = reinterpret_cast<HICON>(lParam);
        HICON& slot = wParam == ICON_BIG ? hwnd->bigIcon : hwnd->smallIcon;
        HICON previous = slot;
        slot = icon;
        applyWindowIcon(hwnd);
        return reinterpret_cast<LRESULT>(previous);
    }
    case WM_SETTEXT:
        hwnd->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        if (hwnd->widget)
            hwnd->widget->setWindowTitle(QString::fromStdString(hwnd->text));
        return TRUE;
    case WM_GETTEXTLENGTH:
        return LRESULT(hwnd->text.size());
    case WM_GETTEXT: {
        if (wParam == 0 || !lParam)
            return 0;
        // wParam counts the terminator: a 12-character text with wParam 10 copies 9 characters,
        // ends them at index 9 and returns 9. Zero was turned away above because wParam - 1 would
        // wrap.
        const std::size_t n = std::min<std::size_t>(hwnd->text.size(), wParam - 1);
        std::memcpy(reinterpret_cast<char*>(lParam), hwnd->text.data(), n);
        reinterpret_cast<char*>(lParam)[n] = '\0';
        return LRESULT(n);
    }
    default:
        return 0;
    }
}

}  // namespace

QWidget* widgetOf(HWND hwnd)
{
    return hwnd ? hwnd->widget.data() : nullptr;
}

HWND hwndOf(const QWidget* widget)
{
    if (!widget)
        return nullptr;
    return static_cast<HWND>(widget->property(kHandleProperty).value<void*>());
}

void bindWidget(HWND hwnd, QWidget* widget)
{
    hwnd->widget = widget;
    widget->setProperty(kHandleProperty, QVariant::fromValue(static_cast<void*>(hwnd)));
}

HWND controlContaining(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget())
        if (HWND hwnd = hwndOf(widget))
            return hwnd;
    return nullptr;
}

HWND topLevelOf(HWND hwnd)
{
    // Stops at the first dialog, because a dialog's parent is its owner and going on would leave
    // the window asked about.
    while (hwnd && !isDialogWindow(hwnd))
        hwnd = hwnd->parent;
    return hwnd;
}

bool isDialogWindow(HWND hwnd)
{
    // Compares the pointer without following it.
    return hwnd && std::find(g_dialogs.begin(), g_dialogs.end(), hwnd) != g_dialogs.end();
}

void registerDialog(HWND hwnd)
{
    g_dialogs.push_back(hwnd);
}

HWND lastActiveDialog()
{
    // Prefers the newest visible dialog; if none is visible, the newest of all is returned.
    for (auto it = g_dialogs.rbegin(); it != g_dialogs.rend(); ++it)
        if ((*it)->widget && (*it)->widget->isVisible())
            return *it;
    return g_dialogs.empty() ? nullptr : g_dialogs.back();
}

LRESULT sendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!hwnd)
        return 0;
    if (hwnd->wnd)
        return hwnd->wnd->WindowProc(message, wParam, lParam);
    return defaultWindowProc(hwnd, message, wParam, lParam);
}

LRESULT defaultWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (isDialogWindow(hwnd))
        return dialogProc(hwnd, message, wParam, lParam);
    return controlProc(hwnd, message, wParam, lParam);
}

void setWindowText(HWND hwnd, const char* text)
{
    sendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

void destroyWindow(HWND hwnd)
{
    if (!isDialogWindow(hwnd))
        return;
    // Only asks the loop to end; DoModal's loop returns once control is back in it.
    if (hwnd->modalLoop)
        hwnd->modalLoop->exit(0);
    // The CWnd objects can outlive the window, so their handles are cleared while the children
    // still exist.
    for (const auto& child : hwnd->children)
        if (child->wnd)
            child->wnd->m_hWnd = nullptr;
    if (hwnd->wnd)
        hwnd->wnd->m_hWnd = nullptr;
    // Dialogs owned by this one stay open without an owner, rather than keep a pointer to freed
    // memory.
    for (HWND& dialog : g_dialogs)
        if (dialog->parent == hwnd)
            dialog->parent = nullptr;
    g_dialogs.erase(std::remove(g_dialogs.begin(), g_dialogs.end(), hwnd), g_dialogs.end());
    g_modal.erase(std::remove(g_modal.begin(), g_modal.end(), hwnd), g_modal.end());
    if (hwnd->systemMenu)
        destroyMenu(hwnd->systemMenu);
    if (hwnd->widget) {
        QWidget* widget = hwnd->widget;
        widget->hide();
        // The handles are taken off the widgets before deletion, so hwndOf gives null for anything
        // that still reaches them during teardown.
        widget->setProperty(kHandleProperty, QVariant());
        for (const auto& child : hwnd->children)
            if (child->widget)
                child->widget->setProperty(kHandleProperty, QVariant());
        delete widget;
    }
    // Comes last because it also frees the child windows used above.
    delete hwnd;
}

ModalDisable::ModalDisable(HWND top)
{
    // A window that is already disabled is left alone and m_top stays null. With nested boxes,
    // only the one that disabled the window enables it again.
    if (!top || !top->widget || !top->widget->isEnabled())
        return;
    m_top = top;
    m_window = top->widget;
    // Read before the window is disabled, which takes the focus away.
    m_focus = top->widget->focusWidget();
    CWnd::FromHandle(top)->EnableWindow(FALSE);
}

void ModalDisable::release()
{
    if (!m_top)
        return;
    HWND top = m_top;
    // Cleared first so that the destructor does nothing after an explicit release.
    m_top = nullptr;
    if (!m_window || hwndOf(m_window) != top)
        return;  // the window went away meanwhile
    CWnd::FromHandle(top)->EnableWindow(TRUE);
    if (m_window->isVisible()) {
        m_window->activateWindow();
        // The control may have been deleted, moved to another window or disabled meanwhile; then
        // the focus is left as activation set it.
        if (m_focus && m_focus->window() == m_window && m_focus->isEnabled())
            m_focus->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void pushModal(HWND dialog)
{
    g_modal.push_back(dialog);
}

void popModal(HWND dialog)
{
    // Removes the dialog wherever it stands in the stack, and does nothing if destroyWindow
    // already took it out.
    g_modal.erase(std::remove(g_modal.begin(), g_modal.end(), dialog), g_modal.end());
}

HWND innermostModal()
{
    return g_modal.empty() ? nullptr : g_modal.back();
}

}  // namespace platform::ui
