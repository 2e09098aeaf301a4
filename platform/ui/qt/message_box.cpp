// The message boxes on Qt: the real modal box, the owner the framework gives them, and the owner
// disabled while one is up.
#include "platform/ui/message_box.h"

#include "platform/ui/cstring.h"
#include "platform/ui/face.h"
#include "platform/ui/qt/qt_window.h"
#include "platform/ui/winapp.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QWindow>

#include <algorithm>
#include <cstdio>

namespace platform::ui {

namespace {

// What a title bar needs for the whole caption: its text in the title font, bold as the
// platform's captions are, beside the window icon and the minimize, maximize and close buttons
// that a window manager may draw whatever the window asks for, with a margin each side.
int captionWidth(const QWidget& box)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int button = std::max(box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box), metrics.height());
    return metrics.horizontalAdvance(box.windowTitle()) + 6 * button;
}

// The platform sizes a message box so that its caption shows whole; Qt sizes it by its text.
void widenForCaption(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const QMargins margins = grid->contentsMargins();
    const int width = captionWidth(box) - margins.left() - margins.right();
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

class QtMessageBoxPresenter : public MessageBoxPresenter {
public:
    int show(const MessageBoxRequest& request) override
    {
        if (!QApplication::instance()) {
            std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
            return IDOK;
        }
        // No Qt parent: a disabled owner would disable its child windows too.
        QMessageBox box;
        box.setWindowTitle(QString::fromStdString(request.caption));
        box.setText(QString::fromStdString(request.text));
        box.setTextFormat(Qt::PlainText);
        switch (request.type & MB_ICONMASK) {
        case MB_ICONHAND:
            box.setIcon(QMessageBox::Critical);
            break;
        case MB_ICONQUESTION:
            box.setIcon(QMessageBox::Question);
            break;
        case MB_ICONASTERISK:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            box.setIcon(QMessageBox::Warning);
            break;
        }
        QAbstractButton* ok = nullptr;
        QAbstractButton* cancel = nullptr;
        QAbstractButton* yes = nullptr;
        QAbstractButton* no = nullptr;
        switch (request.type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
            cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
            break;
        case MB_YESNO:
            yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
            no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
            break;
        case MB_YESNOCANCEL:
            yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
            no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
            cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
            break;
        default:
            ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
            break;
        }
        box.setEscapeButton(cancel ? cancel : (ok ? ok : no));
        widenForCaption(box);
        if (QWidget* owner = widgetOf(request.owner)) {
            box.winId();
            if (box.windowHandle() && owner->window()->windowHandle())
                box.windowHandle()->setTransientParent(owner->window()->windowHandle());
        }
        box.exec();
        QAbstractButton* clicked = box.clickedButton();
        if (clicked && clicked == cancel)
            return IDCANCEL;
        if (clicked && clicked == yes)
            return IDYES;
        if (clicked && clicked == no)
            return IDNO;
        if (!clicked && cancel)
            return IDCANCEL;
        return IDOK;
    }
};

}  // namespace

HWND face::messageBoxOwner()
{
    CWnd* main = AfxGetMainWnd();
    if (!main || !main->m_hWnd || !isDialogWindow(topLevelOf(main->m_hWnd)))
        return nullptr;
    if (HWND modal = innermostModal())
        return modal;
    return topLevelOf(main->m_hWnd);
}

MessageBoxPresenter& face::systemMessageBoxes()
{
    static QtMessageBoxPresenter real;
    return real;
}

int face::showMessageBox(MessageBoxPresenter& presenter, const MessageBoxRequest& request)
{
    ModalDisable disabled(topLevelOf(request.owner));
    return presenter.show(request);
}

std::string face::exeBaseName()
{
    return platform::ui::exeBaseName();
}

}  // namespace platform::ui
