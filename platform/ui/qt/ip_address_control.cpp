// The IP address control.
#include "platform/ui/qt/ip_address_control.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStringList>
#include <QValidator>

namespace platform::ui {

namespace {

// Accepts up to three digits of a value no greater than 255; anything else is refused as typed.
class OctetValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        // Empty has to be acceptable, since a field may be left blank.
        if (input.isEmpty())
            return Acceptable;
        if (input.size() > 3)
            return Invalid;
        // isDigit() is also true for digits of other scripts; the upper bound leaves only 0 to 9.
        for (QChar c : input)
            if (!c.isDigit() || c.unicode() > '9')
                return Invalid;
        // Invalid, not Intermediate, makes the line edit refuse the keystroke: after 25 a 6 is not
        // taken, a 5 is.
        return input.toInt() <= 255 ? Acceptable : Invalid;
    }
};

}  // namespace

IpAddressControl::IpAddressControl(QWidget* parent) : QWidget(parent)
{
    setBackgroundRole(QPalette::Base);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(0);
    auto* validator = new OctetValidator(this);
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            // The dots stand on the fields' base, so they take the fields' text colour.
            auto* dot = new QLabel(QStringLiteral("."), this);
            dot->setBackgroundRole(QPalette::Base);
            dot->setForegroundRole(QPalette::Text);
            layout->addWidget(dot);
        }
        auto* edit = new QLineEdit(this);
        edit->setFrame(false);
        edit->setAlignment(Qt::AlignCenter);
        edit->setValidator(validator);
        edit->setMaxLength(3);
        edit->setFocusPolicy(Qt::StrongFocus);
        edit->setObjectName(QStringLiteral("field%1").arg(i));
        edit->installEventFilter(this);
        layout->addWidget(edit, 1);
        m_fields[std::size_t(i)] = edit;
        // textEdited comes from the user's edits and not from setText, so setAddress and setText
        // do not move the focus. The cursor test keeps a correction in the middle of a full field
        // from jumping on.
        connect(edit, &QLineEdit::textEdited, this, [this, i, edit](const QString& text) {
            if (i < 3 && text.size() == 3 && edit->cursorPosition() == 3)
                enterField(i + 1);
        });
    }
    // Focus given to the control as a whole lands in the first field.
    setFocusProxy(m_fields[0]);
}

void IpAddressControl::paintEvent(QPaintEvent*)
{
    // Drawn as the style draws an edit box: a frame panel drawn in logical pixels loses its top
    // and left line where the control's origin falls between device pixels (scale 1.5).
    QPainter painter(this);
    QStyleOptionFrame option;
    option.initFrom(this);
    option.rect = rect();
    option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
}

QString IpAddressControl::spokenText() const
{
    return isBlank() ? QString() : text();
}

int IpAddressControl::indexOf(const QObject* field) const
{
    for (int i = 0; i < 4; ++i)
        if (m_fields[std::size_t(i)] == field)
            return i;
    return -1;
}

// Moves between fields as if they were one line. Going back puts the caret after the last digit;
// going forward selects the field, so that typing replaces it. The index must be 0 to 3, as it is
// not checked here.
void IpAddressControl::enterField(int index, bool atEnd)
{
    QLineEdit* edit = m_fields[std::size_t(index)];
    edit->setFocus(Qt::OtherFocusReason);
    if (atEnd) {
        // Must follow setFocus, whose FocusIn passes through eventFilter and selects the whole
        // text.
        edit->deselect();
        edit->setCursorPosition(int(edit->text().size()));
    } else {
        edit->selectAll();
    }
}

// Sees the fields' events before they do: true swallows a key, false leaves it to the line edit.
bool IpAddressControl::eventFilter(QObject* watched, QEvent* event)
{
    const int i = indexOf(watched);
    if (i < 0)
        return QWidget::eventFilter(watched, event);
    QLineEdit* edit = m_fields[std::size_t(i)];
    if (event->type() == QEvent::FocusIn) {
        // After a click the caret stays where the user put it.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason)
            edit->selectAll();
        // A screen reader follows the one field it knows, not the part that has the focus.
        QAccessibleEvent focused(this, QAccessible::Focus);
        QAccessible::updateAccessibility(&focused);
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Period:
        // The period is swallowed in every case but moves on only from a filled field with no
        // selection. After 192 the focus has already advanced, so a period typed next finds an
        // empty or selected field and does not skip it.
        if (i < 3 && !edit->text().isEmpty() && !edit->hasSelectedText())
            enterField(i + 1);
        return true;
    case Qt::Key_Backspace:
        if (i > 0 && edit->text().isEmpty()) {
            enterField(i - 1, true);
            return true;
        }
        return false;
    case Qt::Key_Left:
        // With text selected the arrow goes to the line edit, which drops the selection first;
        // only a bare caret at the edge crosses over.
        if (i > 0 && edit->cursorPosition() == 0 && !edit->hasSelectedText()) {
            enterField(i - 1, true);
            return true;
        }
        return false;
    case Qt::Key_Right:
        if (i < 3 && edit->cursorPosition() == int(edit->text().size()) && !edit->hasSelectedText()) {
            enterField(i + 1);
            return true;
        }
        return false;
    default:
        return false;
    }
}

int IpAddressControl::address(DWORD& packed) const
{
    packed = 0;
    int count = 0;
    for (int i = 0; i < 4; ++i) {
        const QString text = m_fields[std::size_t(i)]->text();
        DWORD value = 0;
        if (!text.isEmpty()) {
            ++count;
            value = DWORD(std::min(text.toInt(), 255));
        }
        packed |= value << (8 * (3 - i));
    }
    return count;
}

// A typed 0 is not blank, though address() packs both as 0.
bool IpAddressControl::isBlank() const
{
    for (QLineEdit* edit : m_fields)
        if (!edit->text().isEmpty())
            return false;
    return true;
}

void IpAddressControl::setAddress(DWORD packed)
{
    for (int i = 0; i < 4; ++i)
        m_fields[std::size_t(i)]->setText(QString::number((packed >> (8 * (3 - i))) & 0xFF));
}

void IpAddressControl::clear()
{
    for (QLineEdit* edit : m_fields)
        edit->clear();
}

void IpAddressControl::setText(const QString& dotted)
{
    clear();
    const QStringList parts = dotted.split(QLatin1Char('.'));
    // Without exactly four parts nothing is filled: 10.0.5 leaves the control blank, whatever it
    // held before.
    if (parts.size() != 4)
        return;
    for (int i = 0; i < 4; ++i) {
        QString part = parts[i].trimmed();
        int pos = 0;
        OctetValidator check;
        // The validator accepts an empty part, which would then be written as 0, so it is ruled
        // out first. "10. 7.300.x" fills 10 and 7 and leaves the last two blank; 007 is stored as
        // 7.
        if (!part.isEmpty() && check.validate(part, pos) == QValidator::Acceptable)
            m_fields[std::size_t(i)]->setText(QString::number(part.toInt()));
    }
}

QString IpAddressControl::text() const
{
    DWORD packed = 0;
    address(packed);
    return QStringLiteral("%1.%2.%3.%4")
        .arg((packed >> 24) & 0xFF)
        .arg((packed >> 16) & 0xFF)
        .arg((packed >> 8) & 0xFF)
        .arg(packed & 0xFF);
}

}  // namespace platform::ui
