// Takes a reading of a window at the moment it is first shown, before anything queued runs.
#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>

namespace qntest {

class FirstShow : public QObject {
public:
    FirstShow(QString title, std::function<void(QWidget*)> reading);
    ~FirstShow() override;

    bool fired() const { return m_fired; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_title;
    std::function<void(QWidget*)> m_reading;
    bool m_fired = false;
};

}  // namespace qntest
