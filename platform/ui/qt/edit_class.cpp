// The Edit class: one line of text, read-only or not, that keeps the arrow keys.
#include "platform/ui/qt/control_class.h"
#include "platform/ui/qt/edit_control.h"
#include "platform/ui/qt/edit_text_validator.h"

#include <algorithm>

namespace platform::ui {

namespace {

QWidget* createEdit(HWND h, const DialogControl& control, QWidget* parent)
{
    auto* edit = new EditControl(parent);
    edit->setValidator(new EditTextValidator(edit));
    edit->setReadOnly(control.style & ES_READONLY);
    edit->setFrame((control.style & WS_BORDER) || (control.exStyle & WS_EX_CLIENTEDGE));
    edit->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(edit, &QLineEdit::textChanged, edit, [h] { notifyParent(h, EN_CHANGE); });
    return edit;
}

QLineEdit* editOf(HWND hwnd)
{
    return static_cast<QLineEdit*>(hwnd->widget.data());
}

std::string editText(HWND hwnd)
{
    return editOf(hwnd)->text().toStdString();
}

// A changed text notifies EN_CHANGE, as the user's change does. The caret goes to the start, so
// a text longer than the edit shows its start; Tab, selecting it all, shows its end.
void setEditText(HWND hwnd, const std::string& text)
{
    editOf(hwnd)->setText(QString::fromStdString(text));
    editOf(hwnd)->setCursorPosition(0);
}

LRESULT editProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != EM_SETSEL)
        return 0;
    QLineEdit* edit = editOf(hwnd);
    const int length = int(edit->text().size());
    int start = int(LPARAM(wParam)), end = int(lParam);
    if (start < 0) {
        edit->deselect();
        return 0;
    }
    if (end < 0 || end > length)
        end = length;
    start = std::min(start, length);
    edit->setSelection(start, end - start);
    return 0;
}

}  // namespace

const ControlClass kEditClass = {
    .name = WC_EDIT,
    .create = createEdit,
    .text = editText,
    .setText = setEditText,
    .proc = editProc,
    .wantsArrows = true,
    .takesLabel = true,
    .accessibleClass = &EditControl::staticMetaObject,
    .accessible = [](QObject* widget) { return accessibleEdit(static_cast<EditControl*>(widget)); },
};

}  // namespace platform::ui
