#include "platform/ui/qt/group_box_control.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace platform::ui {

GroupBoxControl::GroupBoxControl(QWidget* parent) : QGroupBox(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void GroupBoxControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const int mnemonicFlags = Qt::TextShowMnemonic | Qt::TextSingleLine;

    // Etched: a light line one pixel below and right of a dark one. Styles draw their group
    // frame below a title row of their own, so the frame is drawn here.
    const QRect frame = rect().adjusted(0, metrics.height() / 2, -2, -2);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(frame.translated(1, 1));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(frame);

    if (title().isEmpty())
        return;
    // The title sits on the frame's top line, a character in from the left, on the dialog's
    // background so that the line stops on either side of it.
    const int indent = metrics.averageCharWidth();
    QRect text = metrics.boundingRect(QRect(indent, 0, width() - 2 * indent, metrics.height()),
                                      mnemonicFlags | Qt::AlignLeft | Qt::AlignTop, title());
    text.setHeight(metrics.height());
    text = text.intersected(rect().adjusted(indent, 0, -indent, 0));
    painter.fillRect(text.adjusted(-1, 0, 1, 0), palette().brush(backgroundRole()));
    style()->drawItemText(&painter, text, mnemonicFlags | Qt::AlignLeft | Qt::AlignTop, palette(), isEnabled(),
                          title(), QPalette::WindowText);
}

}  // namespace platform::ui
