// The top-level widget of a dialog window: a plain widget, since the dialog manager, not
// QDialog, owns the keys; a class of its own so that it is announced as a dialog.
#pragma once

#include <QWidget>
#include <QtGlobal>

struct HWND__;
typedef HWND__* HWND;

namespace platform::ui {

class DialogWidget : public QWidget {
    Q_OBJECT

public:
    DialogWidget(HWND hwnd, Qt::WindowFlags flags);

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    void followDesktopPalette();

    HWND m_hwnd;
    qint64 m_followed = 0;  // cache key of the application palette last followed
};

}  // namespace platform::ui
