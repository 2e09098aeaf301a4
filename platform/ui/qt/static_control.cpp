// The static control.
#include "platform/ui/qt/static_control.h"

#include "platform/ui/qt/accessibility.h"
#include "platform/ui/qt/qt_window.h"

#include <QAccessible>
#include <QPainter>

namespace platform::ui {

// Draws a label or an icon inside an optional frame and never takes the focus. The constructor
// picks one frame from the styles, a client edge winning over a static edge and that over a plain
// border. The style kept in m_style then decides both how paintEvent draws and what spokenText
// returns, so the two treat mnemonic marks alike.
StaticControl::StaticControl(DWORD style, DWORD exStyle, QWidget* parent) : QFrame(parent), m_style(style)
{
    if (exStyle & WS_EX_CLIENTEDGE) {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(2);
    } else if (exStyle & WS_EX_STATICEDGE) {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(1);
    } else if (style & WS_BORDER) {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
    }
    setFocusPolicy(Qt::NoFocus);
}

void StaticControl::setRawText(const QString& text)
{
    m_text = text;
    // Painted now, not at the next event processing: a dialog often sets a note and then blocks
    // (a slow name lookup), and the note must be on the screen meanwhile.
    repaint();
    // The spoken name comes from m_text, so the event is sent after the new text is stored.
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

bool StaticControl::isIcon() const
{
    return (m_style & SS_TYPEMASK) == SS_ICON;
}

QString StaticControl::spokenText() const
{
    if (isIcon())
        return {};
    return (m_style & SS_NOPREFIX) ? m_text : withoutMnemonicMarks(m_text);
}

void StaticControl::setIcon(HICON icon)
{
    m_icon = icon;
    update();
}

int StaticControl::textFlags() const
{
    // SS_RIGHT with SS_NOPREFIX, for example, gives AlignRight, AlignTop and TextWordWrap, and an
    // ampersand is drawn as it stands.
    int flags = 0;
    switch (m_style & SS_TYPEMASK) {
    case SS_CENTER:
        flags |= Qt::AlignHCenter;
        break;
    case SS_RIGHT:
        flags |= Qt::AlignRight;
        break;
    default:
        flags |= Qt::AlignLeft;
        break;
    }
    if (m_style & SS_CENTERIMAGE)
        flags |= Qt::AlignVCenter;  // one line, centred both ways
    else
        flags |= Qt::AlignTop | Qt::TextWordWrap;
    if (!(m_style & SS_NOPREFIX))
        flags |= Qt::TextShowMnemonic;
    return flags;
}

void StaticControl::paintEvent(QPaintEvent* event)
{
    // The base class draws the frame; contentsRect then keeps the text or icon inside it.
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect area = contentsRect();
    if ((m_style & SS_TYPEMASK) == SS_ICON) {
        if (m_icon)
            painter.drawPixmap(area.topLeft(), qtIcon(m_icon).pixmap(32, 32));
        return;
    }
    // An enabled control uses the Active colours even in an inactive window, so its text does not
    // change when the window loses activation.
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(area, textFlags(), m_text);
}

}  // namespace platform::ui
