// A dark desktop palette, as a dark desktop theme hands it to Qt, for the life of one object; and
// the colour a part of a window is drawn in.
#pragma once

#include <QColor>
#include <QPalette>

class QImage;
class QWidget;

namespace qntest {

// Light text on dark window, base and buttons; disabled texts grey, in every colour group.
QPalette darkPalette();

// Sets darkPalette() as the application's palette; the one before comes back when it goes.
class DarkDesktop {
public:
    DarkDesktop();
    ~DarkDesktop();
    DarkDesktop(const DarkDesktop&) = delete;
    DarkDesktop& operator=(const DarkDesktop&) = delete;

private:
    QPalette m_before;
};

// The sum of the channel differences.
int colourDistance(const QColor& a, const QColor& b);

// The colour a part of a window is drawn in, in window's picture of its window: of the part's
// pixels, the one farthest from the colour that most of them have, its background.
QColor inkOf(const QImage& window, const QWidget* part);

}  // namespace qntest
