// The top-level widget of a dialog window.
#include "platform/ui/qt/dialog_widget.h"

#include "platform/ui/qt/qt_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

namespace platform::ui {

DialogWidget::DialogWidget(HWND hwnd, Qt::WindowFlags flags) : QWidget(nullptr, flags), m_hwnd(hwnd)
{
    followDesktopPalette();
}

// The desktop's palette, with the colours of an active window in a window in the background
// too: the platform's controls look the same in either, and a desktop that dims the text of
// an inactive window would otherwise grey every line, as if the controls were disabled.
void DialogWidget::followDesktopPalette()
{
    QPalette palette = QApplication::palette();
    if (palette.cacheKey() == m_followed)
        return;
    m_followed = palette.cacheKey();
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto r = static_cast<QPalette::ColorRole>(role);
        palette.setBrush(QPalette::Inactive, r, palette.brush(QPalette::Active, r));
    }
    setPalette(palette);
}

// A window with a palette of its own hears of a new desktop palette only indirectly: with a
// theme change, or when it is shown, activated or sent to the background.
bool DialogWidget::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ApplicationPaletteChange:
    case QEvent::ThemeChange:
    case QEvent::Show:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        followDesktopPalette();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void DialogWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_hwnd->painter = &painter;
    sendMessage(m_hwnd, WM_PAINT);
    m_hwnd->painter = nullptr;
}

void DialogWidget::closeEvent(QCloseEvent* event)
{
    // The close box is SC_CLOSE; the dialog decides whether and how it ends.
    event->ignore();
    sendMessage(m_hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void DialogWidget::mousePressEvent(QMouseEvent* event)
{
    // A right-click on the dialog itself, outside every control, opens the system menu.
    if (event->button() == Qt::RightButton && (m_hwnd->style & WS_SYSMENU) && !childAt(event->position().toPoint())) {
        openSystemMenu(m_hwnd, event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void DialogWidget::contextMenuEvent(QContextMenuEvent* event)
{
    // Mouse-raised requests were answered on the press already.
    if (event->reason() != QContextMenuEvent::Mouse && (m_hwnd->style & WS_SYSMENU)) {
        openSystemMenu(m_hwnd, mapToGlobal(QPoint(0, 0)));
        event->accept();
        return;
    }
    event->accept();
}

}  // namespace platform::ui
