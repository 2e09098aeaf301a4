// Accessible interfaces of the static control and the radio button, and labels by template order.
#include "platform/ui/accessibility.h"

#include "platform/ui/qt_window.h"
#include "platform/ui/radio_control.h"
#include "platform/ui/static_control.h"
#include "platform/ui/winuser.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <cctype>
#include <string>

namespace platform::ui {
namespace {

// Gives assistive tools the names, states and press action of static controls and radio buttons,
// and names edit and list boxes after the text in front of them. Once the factory is installed, Qt
// calls it for an object and gets the matching interface, which reads the live widget on every
// query. Labels work separately: a static text names the control directly behind it in the
// parent's children, so the order of that list decides the pairs. The name is stored on the widget
// as a copy, so it has to be set again when the label's text changes.
class AccessibleStatic : public QAccessibleWidget {
public:
    explicit AccessibleStatic(StaticControl* control)
        : QAccessibleWidget(control, control->isIcon() ? QAccessible::Graphic : QAccessible::StaticText)
    {
    }

    // A name set explicitly on the widget wins over its own text; kinds of text other than the
    // name come from Qt's base class.
    QString text(QAccessible::Text t) const override
    {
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
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        s.pressed = button()->isDown();
        return s;
    }

    // Press is offered only while the button is enabled, ahead of whatever the base class lists.
    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled())
            names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        // A press on a disabled button ends here too, without a click and without reaching the
        // base class.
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

// The casts rest on the exact class name matched just before. Qt asks again with each base class
// name, so a subclass still gets its interface, and null leaves the object to other factories.
QAccessibleInterface* factory(const QString& className, QObject* object)
{
    if (className == QLatin1String(StaticControl::staticMetaObject.className()))
        return new AccessibleStatic(static_cast<StaticControl*>(object));
    if (className == QLatin1String(RadioControl::staticMetaObject.className()))
        return new AccessibleRadio(static_cast<RadioControl*>(object));
    return nullptr;
}

// Compares without regard to ASCII case. Both strings must end together: "Edit" equals "EDIT", but
// against "EditBox" the loop stops at 4 with 'B' left over, so the answer is false. The casts keep
// bytes above 127 from reaching tolower as negative values, which it does not accept.
bool sameClass(const std::string& a, const char* b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && b[i] == '\0';
}

bool isStaticText(const HWND__& control)
{
    if (!sameClass(control.windowClass, WC_STATIC))
        return false;
    // The type is a number in the low style bits, not a set of flags, so it is masked out and
    // compared whole.
    const DWORD type = control.style & SS_TYPEMASK;
    return type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
}

bool takesLabel(const HWND__& control)
{
    return sameClass(control.windowClass, WC_EDIT) || sameClass(control.windowClass, WC_LISTBOX);
}

void nameAfter(const HWND__& label, HWND__& control)
{
    // Null when the widget is gone or is of another class; the control then keeps the name it has.
    auto* text = qobject_cast<StaticControl*>(label.widget.data());
    if (control.widget && text)
        control.widget->setAccessibleName(text->spokenText());
}

}  // namespace

void installAccessibleInterfaces()
{
    // The initializer of a function static runs once, so repeated calls do not register the
    // factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&factory);
        return true;
    }();
    (void)installed;
}

// Drops single marks and turns a doubled one into a literal: "&Save" gives "Save", "R&&D" gives
// "R&D", and a lone mark at the end disappears.
QString withoutMnemonicMarks(const QString& text)
{
    QString spoken;
    spoken.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) {
            spoken += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
            spoken += QLatin1Char('&');
            // Skips the second mark of the pair, which would otherwise be read as the start of a
            // new one.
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
    // Starts at 1 because each step looks back one child. In the order static, edit, edit only the
    // first edit is named, as the second has an edit before it.
    for (std::size_t i = 1; i < children.size(); ++i)
        if (isStaticText(*children[i - 1]) && takesLabel(*children[i]))
            nameAfter(*children[i - 1], *children[i]);
}

void renameLabelledControl(HWND staticControl)
{
    if (!staticControl || !staticControl->parent || !isStaticText(*staticControl))
        return;
    auto& children = staticControl->parent->children;
    // Written as i + 1 < size so that an empty list does not wrap around; a static in last place
    // has nothing behind it to name.
    for (std::size_t i = 0; i + 1 < children.size(); ++i)
        if (children[i].get() == staticControl && takesLabel(*children[i + 1]))
            nameAfter(*children[i], *children[i + 1]);
}

}  // namespace platform::ui
