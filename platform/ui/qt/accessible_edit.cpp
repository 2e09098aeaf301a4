// The edit control as a screen reader reads it: its text, selection and caret, and whether the
// user may change it. Qt's own line edit interface calls every line edit editable.
#include "platform/ui/qt/edit_control.h"

#include <QAccessibleWidget>
#include <QFontMetrics>

#include <algorithm>

namespace platform::ui {
namespace {

// Presents an edit control as a text field, answering from the live widget and keeping no copy of
// its text or state. Reads use displayText, so a password field yields its mask characters, while
// edits are spliced into the real text. Deleting and inserting both go through replaceText. The
// read-only flag is asked for afresh each time: it decides whether the editable interface is
// handed out, and it is checked again before a change is written.
class AccessibleEdit : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface {
public:
    explicit AccessibleEdit(EditControl* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Each interface is a separate base with its own address, so the cast must come before the
        // conversion to void*.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface && !edit()->isReadOnly())
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        // Only the value is answered here; the name, which may have been copied from a label,
        // comes from the base class.
        if (t == QAccessible::Value)
            return edit()->displayText();
        return QAccessibleWidget::text(t);
    }

    void setText(QAccessible::Text t, const QString& text) override
    {
        if (t == QAccessible::Value && !edit()->isReadOnly())
            edit()->setText(text);
        else
            QAccessibleWidget::setText(t, text);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = edit()->isReadOnly();
        s.editable = !edit()->isReadOnly();
        s.selectableText = true;
        return s;
    }

    // Text.
    void selection(int index, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        // A line edit has at most one selection, so index 0 is the only valid one; any other
        // reports an empty range at 0.
        if (index == 0 && edit()->hasSelectedText()) {
            *startOffset = edit()->selectionStart();
            *endOffset = edit()->selectionEnd();
        }
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    // Replaces the current selection, as there cannot be a second.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int index) override
    {
        if (index == 0)
            edit()->deselect();
    }
    void setSelection(int index, int startOffset, int endOffset) override
    {
        // The widget wants a start and a length: offsets 2 and 5 become start 2, length 3.
        if (index == 0)
            edit()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override
    {
        const QString value = edit()->displayText();
        const int start = std::clamp(startOffset, 0, int(value.size()));
        // A negative end means the end of the text. The start is clamped first and serves as the
        // lower bound here, so a reversed range comes out empty: for "hello", (3, 99) gives "lo"
        // and (3, 1) gives nothing.
        const int end = endOffset < 0 ? int(value.size()) : std::clamp(endOffset, start, int(value.size()));
        return value.mid(start, end - start);
    }
    int characterCount() const override { return int(edit()->displayText().size()); }
    QRect characterRect(int offset) const override
    {
        // Where the caret would stand before the character, as wide as the character.
        const QString value = edit()->displayText();
        // An offset equal to the length is a caret position, not a character, so it has no
        // rectangle.
        if (offset < 0 || offset >= value.size())
            return {};
        const QFontMetrics metrics(edit()->font());
        const QRect area = edit()->contentsRect().marginsRemoved(edit()->textMargins());
        // A long text scrolls: measure from the first character in view.
        const int first = edit()->cursorPositionAt(QPoint(area.x(), area.center().y()));
        // Characters scrolled off to the left have no place on screen.
        if (offset < first)
            return {};
        // With first at 10 and offset at 13, the widths of characters 10 to 12 are added to the
        // left edge.
        const int x = area.x() + metrics.horizontalAdvance(value.mid(first, offset - first));
        const QRect local(x, area.y(), metrics.horizontalAdvance(value.at(offset)), area.height());
        // Callers expect screen coordinates; only the corner needs mapping, as the size stays the
        // same.
        return QRect(edit()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
    }
    // Moving the caret is what makes the line edit scroll, so this also drops any selection.
    void scrollToSubstring(int startIndex, int) override { edit()->setCursorPosition(startIndex); }
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

    // Editable text, only while the edit is not read-only.
    void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, QString()); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        if (edit()->isReadOnly())
            return;
        // The real text, not displayText: splicing into the latter would write mask characters
        // back as content.
        const QString value = edit()->text();
        const int start = std::clamp(startOffset, 0, int(value.size()));
        // Unlike in text(), a negative end collapses to the start, so nothing is removed.
        const int end = std::clamp(endOffset, start, int(value.size()));
        // Replacing 0 to 2 of "10 cm" with "25" gives "25 cm" and puts the caret at 2. The caret
        // is set afterwards because setText moves it to the end.
        edit()->setText(value.left(start) + text + value.mid(end));
        edit()->setCursorPosition(start + int(text.size()));
    }

private:
    EditControl* edit() const { return static_cast<EditControl*>(widget()); }
};

}  // namespace

QAccessibleInterface* accessibleEdit(EditControl* edit)
{
    return new AccessibleEdit(edit);
}

}  // namespace platform::ui
