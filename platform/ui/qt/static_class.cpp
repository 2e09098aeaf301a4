// The Static class: text or an icon, never the focus.
#include "platform/ui/qt/accessibility.h"
#include "platform/ui/qt/control_class.h"
#include "platform/ui/qt/static_control.h"

namespace platform::ui {

namespace {

// Makes a StaticControl for a template entry, with its icon loaded if the style type is SS_ICON,
// and passes later text changes to it through the kStaticClass table.
QWidget* createStatic(HWND, const DialogControl& control, QWidget* parent)
{
    auto* label = new StaticControl(control.style, control.exStyle, parent);
    if ((control.style & SS_TYPEMASK) == SS_ICON)
        label->setIcon(AfxLoadIcon(control.iconId));
    return label;
}

void setStaticText(HWND hwnd, const std::string& text)
{
    // The cast relies on the widget being the one createStatic made, and it must still exist:
    // there is no null check.
    quietly(hwnd, [&] { static_cast<StaticControl*>(hwnd->widget.data())->setRawText(QString::fromStdString(text)); });
    renameLabelledControl(hwnd);
}

}  // namespace

const ControlClass kStaticClass = {
    .name = WC_STATIC,
    .create = createStatic,
    .text = nullptr,
    .setText = setStaticText,
    .proc = nullptr,
    .wantsArrows = false,
    .takesLabel = false,
    .accessibleClass = &StaticControl::staticMetaObject,
    .accessible = accessibleStatic,
};

}  // namespace platform::ui
