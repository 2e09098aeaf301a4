// The edit control: a line edit of its own class, so that a read-only one is announced as read-only
// and not as editable as well.
#pragma once

#include <QLineEdit>

class QAccessibleInterface;

namespace platform::ui {

class EditControl : public QLineEdit {
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;
};

[[nodiscard]] QAccessibleInterface* accessibleEdit(EditControl* edit);

}  // namespace platform::ui
