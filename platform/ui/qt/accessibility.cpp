// Accessible interfaces of our controls and dialogs, and labels by template order.
#include "platform/ui/qt/accessibility.h"

#include "platform/ui/qt/control_class.h"
#include "platform/ui/qt/dialog_widget.h"
#include "platform/ui/qt/qt_window.h"
#include "platform/ui/qt/radio_control.h"
#include "platform/ui/qt/static_control.h"
#include "platform/ui/winuser.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QMessageBox>

#include <string>

namespace platform::ui {
namespace {

// Builds the accessible objects for static controls, radio buttons, dialogs and message boxes, and
// names controls after the labels before them. Qt passes the factory a class name and an object;
// dialogs and message boxes are answered here and anything else goes on to accessibleControl.
// Labelling walks a dialog's children vector, which is taken to be in template order, and stores
// the result as the widget's accessible name. That name is a copy, so renameLabelledControl has to
// run after a label's text changes.
class AccessibleStatic : public QAccessibleWidget {
public:
    explicit AccessibleStatic(StaticControl* control)
        : QAccessibleWidget(control, control->isIcon() ? QAccessible::Graphic : QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        // A name set explicitly on the widget wins over the text the control shows.
        if (t == QAccessible::Name && !widget()->accessibleName().isEmpty())
            return widget()->accessibleName();
        if (t == QAccessible::Name)
            return static_cast<const StaticControl*>(widget())->spokenText();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }
};

// Qt calls a checkable button that is not auto-exclusive a check box; ours are radio buttons.
class AccessibleRadio : public QAccessibleWidget {
public:
    explicit AccessibleRadio(RadioControl* radio) : QAccessibleWidget(radio, QAccessible::RadioButton) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && !widget()->accessibleName().isEmpty())
            return widget()->accessibleName();
        if (t == QAccessible::Name)
            return withoutMnemonicMarks(button()->text());
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        // The generic widget state knows nothing of check marks, so these flags are read from the
        // button on every query.
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        s.pressed = button()->isDown();
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        // A disabled radio offers no press action, in step with the check in doAction.
        if (widget()->isEnabled())
            names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        // A press is consumed here even when the button is disabled, so it never reaches the base
        // class. click() takes the same route as a user's click, signals included.
        if (action == pressAction()) {
            if (widget()->isEnabled())
                button()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    RadioControl* button() const { return static_cast<RadioControl*>(widget()); }
};

// A plain top-level widget reads as a filler; ours is a dialog, named by its caption.
class AccessibleDialog : public QAccessibleWidget {
public:
    explicit AccessibleDialog(DialogWidget* dialog) : QAccessibleWidget(dialog, QAccessible::Dialog) {}
};

// A message box is an alert, and reads its text with its caption.
class AccessibleAlert : public QAccessibleWidget {
public:
    explicit AccessibleAlert(QMessageBox* box) : QAccessibleWidget(box, QAccessible::AlertMessage) {}

    QString text(QAccessible::Text t) const override
    {
        // Only these two roles are overridden; the name still comes from the base class, which
        // uses the window title.
        if (t == QAccessible::Description || t == QAccessible::Value)
            return static_cast<const QMessageBox*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    // The match is on the exact class name. Qt repeats the query with each base class name until a
    // factory answers, so a class derived from QMessageBox still arrives here under that name.
    if (className == QLatin1String(DialogWidget::staticMetaObject.className()))
        return new AccessibleDialog(static_cast<DialogWidget*>(object));
    if (className == QLatin1String(QMessageBox::staticMetaObject.className()))
        return new AccessibleAlert(static_cast<QMessageBox*>(object));
    return accessibleControl(className, object);
}

bool isStaticText(const HWND__& control)
{
    if (control.controlClass != &kStaticClass)
        return false;
    // The type is a value in the low style bits, not a set of flags, so it is masked out and
    // compared whole. Statics of other types, such as icons, do not label anything.
    const DWORD type = control.style & SS_TYPEMASK;
    return type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
}

bool isLabel(const HWND__& control)
{
    if (isStaticText(control))
        return true;
    if (control.controlClass != &kButtonClass)
        return false;
    // Push buttons and the other button types are not labels, so a control after one gets no name
    // from it.
    const DWORD type = control.style & BS_TYPEMASK;
    return type == BS_AUTORADIOBUTTON || type == BS_AUTOCHECKBOX;
}

// Leaves the old name in place when the label has no widget or one of neither class.
void nameAfter(const HWND__& label, HWND__& control)
{
    if (!control.widget)
        return;
    if (auto* text = qobject_cast<StaticControl*>(label.widget.data()))
        control.widget->setAccessibleName(text->spokenText());
    else if (auto* button = qobject_cast<QAbstractButton*>(label.widget.data()))
        control.widget->setAccessibleName(withoutMnemonicMarks(button->text()));
}

}  // namespace

QAccessibleInterface* accessibleStatic(QObject* control)
{
    // The cast is unchecked: the caller must pass a StaticControl.
    return new AccessibleStatic(static_cast<StaticControl*>(control));
}

QAccessibleInterface* accessibleRadio(QObject* radio)
{
    return new AccessibleRadio(static_cast<RadioControl*>(radio));
}

void installAccessibleInterfaces()
{
    // The local static runs the lambda on the first call only, which makes repeated calls
    // harmless.
    static const bool installed = [] {
        QAccessible::installFactory(&factory);
        return true;
    }();
    (void)installed;
}

QString withoutMnemonicMarks(const QString& text)
{
    QString spoken;
    spoken.reserve(text.size());
    // "&Save && E&xit" becomes "Save & Exit": the first mark is dropped, the pair yields one "&"
    // and the extra increment skips its second half, and the mark before "x" is dropped. A lone
    // "&" at the end is dropped too.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) {
            spoken += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
            spoken += QLatin1Char('&');
            ++i;
        }
    }
    return spoken;
}

void nameControlsByLabels(HWND dialog)
{
    if (!dialog)
        return;
    auto& children = dialog->children;
    // Starts at 1 because the first child has nothing before it. Only the direct neighbour counts:
    // with a label followed by two edits, the first edit is named and the second is not.
    for (std::size_t i = 1; i < children.size(); ++i)
        if (isLabel(*children[i - 1]) && takesLabel(children[i].get()))
            nameAfter(*children[i - 1], *children[i]);
}

void renameLabelledControl(HWND label)
{
    if (!label || !label->parent || !isLabel(*label))
        return;
    auto& children = label->parent->children;
    // Writing the bound as i + 1 keeps an empty list from wrapping around and stops before the
    // last child, which has no follower to rename.
    for (std::size_t i = 0; i + 1 < children.size(); ++i)
        if (children[i].get() == label && takesLabel(children[i + 1].get()))
            nameAfter(*children[i], *children[i + 1]);
}

}  // namespace platform::ui
