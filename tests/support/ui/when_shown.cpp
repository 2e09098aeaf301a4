// Runs a test's action on a shown top-level window, with a watchdog that ends its modal run.
#include "tests/support/ui/when_shown.h"

#include "platform/ui/dialog.h"
#include "platform/ui/qt/qt_window.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

namespace qntest {

// Filters the application's events for the first Show of a top-level window whose title matches,
// then runs the test's action on it from a zero timer, inside whatever event loop is running by
// then. A second timer, armed just before the action, closes the window if it is still visible
// when the time is up and records that this was necessary. The free functions below it compare
// window geometry and read dialog contents for such actions.
WhenShown::WhenShown(QString title, std::function<void(QWidget*)> action, int graceMs)
    : m_title(std::move(title)), m_action(std::move(action)), m_graceMs(graceMs)
{
    qApp->installEventFilter(this);
}

WhenShown::~WhenShown()
{
    qApp->removeEventFilter(this);
}

bool WhenShown::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_fired && event->type() == QEvent::Show) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->isWindow() && widget->windowTitle() == m_title) {
            m_fired = true;
            m_window = widget;
            // Queued: the framework finishes showing (and centring) the window first.
            QTimer::singleShot(0, this, [this] { run(m_window); });
        }
    }
    return QObject::eventFilter(watched, event);
}

void WhenShown::run(QWidget* window)
{
    if (!window)
        return;
    // Armed before the action, which may block in a loop of its own; the timer still fires there.
    QTimer::singleShot(m_graceMs, this, [this] { forceEnd(); });
    m_action(window);
}

void WhenShown::forceEnd()
{
    // The QPointer turns null when the window is destroyed, so a window that is gone or hidden
    // leaves m_forced false.
    if (!m_window || !m_window->isVisible())
        return;
    m_forced = true;
    if (HWND hwnd = platform::ui::hwndOf(m_window); hwnd && hwnd->dialog)
        hwnd->dialog->EndDialog(IDCANCEL);
    else
        m_window->hide();
}

bool centredOver(const QRect& inner, const QRect& outer)
{
    // Twice the centre, to stay in integers for odd sizes.
    const int dx = (inner.left() * 2 + inner.width()) - (outer.left() * 2 + outer.width());
    const int dy = (inner.top() * 2 + inner.height()) - (outer.top() * 2 + outer.height());
    // The differences are in half pixels: left 10, width 5 gives 25, and left 0, width 24 gives
    // 24, half a pixel apart.
    return qAbs(dx) <= 2 && qAbs(dy) <= 2;
}

QString describe(const QRect& inner, const QRect& outer)
{
    const auto text = [](const QRect& r) {
        return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    return QString("box %1 over %2").arg(text(inner), text(outer));
}

QStringList controlTexts(QWidget* dialog, int id)
{
    QStringList texts;
    for (QWidget* child : dialog->findChildren<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly))
        if (HWND hwnd = platform::ui::hwndOf(child))
            texts.append(QString::fromStdString(platform::ui::windowText(hwnd)));
    return texts;
}

QList<QWidget*> visibleTopLevels()
{
    QList<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            shown.append(w);
    return shown;
}

}  // namespace qntest
