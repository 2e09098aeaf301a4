// The Button class: push buttons, automatic radio buttons and check boxes, and group boxes, by style.
#include "platform/ui/qt/accessibility.h"
#include "platform/ui/qt/control_class.h"
#include "platform/ui/qt/group_box_control.h"
#include "platform/ui/qt/radio_control.h"

#include <QCheckBox>
#include <QPainter>
#include <QPushButton>

namespace platform::ui {

namespace {

// A push button with the focus shows a dotted frame inside its edge, as the platform draws one,
// besides the default button's look: a style that marks the focus as it marks the default button
// would leave the focus on the default button unseen.
class PushButtonControl : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPushButton::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter painter(this);
        QPen dots(palette().color(QPalette::ButtonText), 1);
        dots.setDashPattern({1, 1});
        dots.setCosmetic(true);
        painter.setPen(dots);
        painter.drawRect(rect().adjusted(4, 4, -5, -5));
    }
};

DWORD typeOf(HWND hwnd)
{
    return hwnd->style & BS_TYPEMASK;
}

QWidget* createButton(HWND h, const DialogControl& control, QWidget* parent)
{
    switch (control.style & BS_TYPEMASK) {
    case BS_GROUPBOX: {
        auto* box = new GroupBoxControl(parent);
        box->setFocusPolicy(Qt::NoFocus);
        return box;
    }
    case BS_AUTORADIOBUTTON: {
        auto* radio = new RadioControl(parent);
        radio->setAutoExclusive(false);  // the group is the template's, not the parent's
        QObject::connect(radio, &QAbstractButton::clicked, radio, [h] {
            if (typeOf(h) == BS_AUTORADIOBUTTON)
                checkRadioInGroup(h);
            notifyParent(h, BN_CLICKED);
        });
        radio->setFocusPolicy(Qt::StrongFocus);
        return radio;
    }
    case BS_AUTOCHECKBOX: {
        auto* box = new QCheckBox(parent);
        QObject::connect(box, &QAbstractButton::clicked, box, [h] { notifyParent(h, BN_CLICKED); });
        box->setFocusPolicy(Qt::StrongFocus);
        return box;
    }
    default: {
        auto* button = new PushButtonControl(parent);
        button->setAutoDefault(false);  // the dialog manager decides what Enter presses
        button->setDefault((control.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        QObject::connect(button, &QAbstractButton::clicked, button, [h] { notifyParent(h, BN_CLICKED); });
        button->setFocusPolicy(Qt::StrongFocus);
        return button;
    }
    }
}

void setButtonText(HWND hwnd, const std::string& text)
{
    const QString qtext = QString::fromStdString(text);
    quietly(hwnd, [&] {
        if (typeOf(hwnd) == BS_GROUPBOX)
            static_cast<QGroupBox*>(hwnd->widget.data())->setTitle(qtext);
        else
            static_cast<QAbstractButton*>(hwnd->widget.data())->setText(qtext);
    });
    if (typeOf(hwnd) != BS_GROUPBOX)
        renameLabelledControl(hwnd);
}

LRESULT buttonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM)
{
    if (typeOf(hwnd) == BS_GROUPBOX)
        return 0;
    auto* button = static_cast<QAbstractButton*>(hwnd->widget.data());
    if (message == BM_GETCHECK)
        return button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    if (message == BM_SETCHECK && isRadioButton(hwnd))
        setRadioCheck(hwnd, wParam == BST_CHECKED);
    else if (message == BM_SETCHECK && !isPushButton(hwnd))
        quietly(hwnd, [&] { button->setChecked(wParam == BST_CHECKED); });
    return 0;
}

}  // namespace

const ControlClass kButtonClass = {
    .name = WC_BUTTON,
    .create = createButton,
    .text = nullptr,
    .setText = setButtonText,
    .proc = buttonProc,
    .wantsArrows = false,
    .takesLabel = false,
    .accessibleClass = &RadioControl::staticMetaObject,
    .accessible = accessibleRadio,
};

bool isPushButton(HWND hwnd)
{
    if (!isClass(hwnd, kButtonClass))
        return false;
    const DWORD type = typeOf(hwnd);
    return type != BS_GROUPBOX && type != BS_AUTORADIOBUTTON && type != BS_AUTOCHECKBOX;
}

bool isRadioButton(HWND hwnd)
{
    return isClass(hwnd, kButtonClass) && typeOf(hwnd) == BS_AUTORADIOBUTTON;
}

bool isButton(HWND hwnd)
{
    return isClass(hwnd, kButtonClass) && typeOf(hwnd) != BS_GROUPBOX;
}

// A check leaves the template's tab stops as they are: a radio without WS_TABSTOP never takes the
// focus from Tab, and the dialog opens at its first tab stop.
void setRadioCheck(HWND radio, bool checked)
{
    if (radio->widget)
        quietly(radio, [&] { static_cast<QAbstractButton*>(radio->widget.data())->setChecked(checked); });
}

void checkRadioInGroup(HWND radio)
{
    for (HWND h : groupOf(radio))
        if (isRadioButton(h))
            setRadioCheck(h, h == radio);
}

}  // namespace platform::ui
