// The IP address control as a screen reader reads it: one field whose value is the dotted address,
// not four unnamed fields and three dots.
#include "platform/ui/qt/accessible_ip_address.h"

#include "platform/ui/qt/ip_address_control.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QLineEdit>

#include <algorithm>

namespace platform::ui {
namespace {

// Presents the IP address control as one childless field whose value is the control's spokenText.
// Each read asks for that string again, so value, length and substrings follow the current
// address. The text interface serves reading only: its selection and caret setters do nothing, and
// no positions on screen are given.
class AccessibleIpAddress : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit AccessibleIpAddress(IpAddressControl* control) : QAccessibleWidget(control, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        // A request for the editable text interface ends up here too, as this class does not
        // implement it.
        return QAccessibleWidget::interface_cast(type);
    }

    // The fields and dots are the control's drawing, not controls of their own.
    int childCount() const override { return 0; }
    // These answers must agree with a child count of 0, or a reader could still reach the inner
    // fields by index or by position.
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return spoken();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // Set because the user can type into the fields, even though the text interface changes
        // nothing.
        s.editable = true;
        s.focusable = true;
        // The keyboard focus sits in an inner field that is not exposed, so it is reported as the
        // control's own.
        s.focused = control()->isAncestorOf(QApplication::focusWidget());
        return s;
    }

    // The text interface, over the spoken value.
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        const QString value = spoken();
        const int start = std::clamp(startOffset, 0, int(value.size()));
        const int end = endOffset < 0 ? int(value.size()) : std::clamp(endOffset, start, int(value.size()));
        return value.mid(start, end - start);
    }
    // Counts the same string that text() cuts from, so offsets stay consistent between the two.
    int characterCount() const override { return int(spoken().size()); }
    QRect characterRect(int) const override { return {}; }
    // No character is ever found at a point, matching the empty rectangles above.
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        return {};
    }

private:
    IpAddressControl* control() const { return static_cast<IpAddressControl*>(widget()); }
    QString spoken() const { return control()->spokenText(); }
};

}  // namespace

QAccessibleInterface* accessibleIpAddress(IpAddressControl* control)
{
    return new AccessibleIpAddress(control);
}

}  // namespace platform::ui
