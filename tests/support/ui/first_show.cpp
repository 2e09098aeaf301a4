// Takes a reading of a window at the moment it is first shown.
#include "tests/support/ui/first_show.h"

#include <QApplication>
#include <QEvent>

namespace qntest {

FirstShow::FirstShow(QString title, std::function<void(QWidget*)> reading)
    : m_title(std::move(title)), m_reading(std::move(reading))
{
    qApp->installEventFilter(this);
}

FirstShow::~FirstShow()
{
    qApp->removeEventFilter(this);
}

bool FirstShow::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_fired && event->type() == QEvent::Show) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->isWindow() && widget->windowTitle() == m_title) {
            m_fired = true;
            m_reading(widget);
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace qntest
