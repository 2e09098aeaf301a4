// A dark desktop palette, as a dark desktop theme hands it to Qt, for the life of one object; and
// the colour a part of a window is drawn in.
#include "tests/support/ui/dark_palette.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QWidget>

#include <cmath>
#include <cstdlib>

namespace qntest {

QPalette darkPalette()
{
    const QColor window(0x2a, 0x2e, 0x32);
    const QColor base(0x1b, 0x1e, 0x20);
    const QColor text(0xfc, 0xfc, 0xfc);
    const QColor grey(0x6e, 0x71, 0x73);
    QPalette palette(QColor(0x31, 0x36, 0x3b), window);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText,
                                     QPalette::HighlightedText, QPalette::ToolTipText})
        palette.setColor(role, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, QColor(0x23, 0x26, 0x29));
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    palette.setColor(QPalette::PlaceholderText, grey);
    // The text of an unfocused window is dimmed, as some desktop themes dim a window in the
    // background; a disabled text is greyer still.
    const QColor dimmed(0x90, 0x93, 0x95);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Inactive, role, dimmed);
        palette.setColor(QPalette::Disabled, role, grey);
    }
    return palette;
}

DarkDesktop::DarkDesktop() : m_before(QApplication::palette())
{
    QApplication::setPalette(darkPalette());
}

DarkDesktop::~DarkDesktop()
{
    QApplication::setPalette(m_before);
}

int colourDistance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

QColor inkOf(const QImage& window, const QWidget* part)
{
    const qreal scale = window.devicePixelRatio();
    const QRect area(part->mapTo(part->window(), QPoint(0, 0)), part->size());
    const QRect device(QPoint(int(std::ceil(area.x() * scale)), int(std::ceil(area.y() * scale))),
                       QPoint(int(std::floor((area.right() + 1) * scale)) - 1,
                              int(std::floor((area.bottom() + 1) * scale)) - 1));
    QHash<QRgb, int> counts;
    for (int y = device.top(); y <= device.bottom(); ++y)
        for (int x = device.left(); x <= device.right(); ++x)
            ++counts[window.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    QColor farthest(background);
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (colourDistance(QColor(it.key()), QColor(background)) > colourDistance(farthest, QColor(background)))
            farthest = QColor(it.key());
    return farthest;
}

}  // namespace qntest
