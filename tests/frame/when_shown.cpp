// Runs a test's action on a shown top-level window, with a watchdog that ends its modal run.
#include "when_shown.h"

#include "platform/ui/dialog.h"
#include "platform/ui/qt_window.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

namespace frametest {

// Watches the whole application's events until a top-level window with the given title is shown,
// then runs the action on it once, from the event loop. A timer started just before the action
// ends the window if it is still visible after the grace time, so a modal run cannot hang the
// test.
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
    // Armed before the action, which may itself block in a nested event loop; the timer still
    // fires there.
    QTimer::singleShot(m_graceMs, this, [this] { forceEnd(); });
    m_action(window);
}

void WhenShown::forceEnd()
{
    if (!m_window || !m_window->isVisible())
        return;
    // Set only when the window was still visible, so an action that closed it in time leaves this
    // untouched.
    m_forced = true;
    if (HWND hwnd = platform::ui::hwndOf(m_window); hwnd && hwnd->dialog)
        hwnd->dialog->EndDialog(IDCANCEL);
    else
        m_window->hide();
}

QList<QWidget*> visibleTopLevels()
{
    QList<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            shown.append(w);
    return shown;
}

}  // namespace frametest
