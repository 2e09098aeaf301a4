// Runs a test's action on a top-level window once it is shown, from inside the modal run that
// shows it; ends that run if the action leaves the window up.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace qntest {

class WhenShown : public QObject {
public:
    WhenShown(QString title, std::function<void(QWidget*)> action, int graceMs = 3000);
    ~WhenShown() override;

    bool fired() const { return m_fired; }
    // The action did not end the window's modal run, so the watcher had to.
    bool forced() const { return m_forced; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void run(QWidget* window);
    void forceEnd();

    QString m_title;
    std::function<void(QWidget*)> m_action;
    int m_graceMs;
    QPointer<QWidget> m_window;
    bool m_fired = false;
    bool m_forced = false;
};

// Whether inner's centre lies within a pixel of outer's, and both rectangles as text for a failure.
bool centredOver(const QRect& inner, const QRect& outer);
QString describe(const QRect& inner, const QRect& outer);

// Texts of a dialog's controls with the given identifier, in template order.
QStringList controlTexts(QWidget* dialog, int id);

// Top-level windows that are visible now, for counting what is up at one moment of a test; a
// test class's cleanup() checks every top-level window with QN_VERIFY_NO_LEFTOVER_WINDOWS().
QList<QWidget*> visibleTopLevels();

}  // namespace qntest
