// The top-level widget of a dialog window.
#include "platform/ui/dialog_widget.h"

#include "platform/ui/qt_window.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

namespace platform::ui {

DialogWidget::DialogWidget(HWND hwnd, Qt::WindowFlags flags) : QWidget(nullptr, flags), m_hwnd(hwnd) {}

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
