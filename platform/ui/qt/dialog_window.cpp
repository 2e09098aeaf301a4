// Dialog windows from templates: the top-level widget, dialog units, placement and first focus.
#include "platform/ui/dialog.h"

#include "platform/ui/qt/accessibility.h"
#include "platform/ui/qt/dialog_widget.h"
#include "platform/ui/qt/qt_window.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <cstring>

namespace platform::ui {

namespace {

// Builds and places a dialog's top-level window from its template. The style bits choose the
// window flags, the font yields the base units, and those units turn the template's size into
// pixels and are handed on to each control. createDialogWindow makes the handle, widget and
// controls but sets no position. centreDialog and focusFirstTabStop then work on the finished
// handle, and centreDialog measures the widget's font again to scale the template's position.
Qt::WindowFlags windowFlagsFor(const DialogTemplate& tpl)
{
    Qt::WindowFlags flags = (tpl.exStyle & WS_EX_APPWINDOW) ? Qt::Window : Qt::Dialog;
    flags |= Qt::CustomizeWindowHint;
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared; a non-zero
    // test would give a window with only a border a title bar.
    if ((tpl.style & WS_CAPTION) == WS_CAPTION)
        flags |= Qt::WindowTitleHint;
    if (tpl.style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (tpl.style & WS_MINIMIZEBOX)
        flags |= Qt::WindowMinimizeButtonHint;
    if (tpl.style & WS_MAXIMIZEBOX)
        flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

}  // namespace

QFont dialogFont(const DialogFont& font)
{
    QFont result = QApplication::font();
    // With no face, or one of these two names, the application font's family stays.
    const bool systemFace = !font.face || !*font.face || std::strcmp(font.face, "MS Sans Serif") == 0 ||
                            std::strcmp(font.face, "MS Shell Dlg") == 0;
    if (!systemFace)
        result.setFamily(QString::fromUtf8(font.face));
    if (font.pointSize > 0)
        result.setPointSize(font.pointSize);
    if (font.weight >= 700)
        result.setBold(true);
    result.setItalic(font.italic != 0);
    return result;
}

void dialogBaseUnits(const QFont& font, int& baseX, int& baseY)
{
    const QFontMetrics metrics(font);
    const int width =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The mean width of the 52 letters, rounded to nearest by adding half of 52: 380 pixels give
    // 7, 390 give 8.
    baseX = (width + 26) / 52;
    baseY = metrics.height();
}

// Rounds to nearest, halves away from zero, so negative offsets mirror positive ones: with base 6
// and 4 units, 7 gives 42 / 4 = 11 and -7 gives -11. The product is 64-bit so that it cannot
// overflow an int.
int dialogUnitsToPixels(int value, int base, int unitsPerBase)
{
    const long long product = static_cast<long long>(value) * base;
    const long long half = unitsPerBase / 2;
    return int(product >= 0 ? (product + half) / unitsPerBase : -((-product + half) / unitsPerBase));
}

HWND createDialogWindow(const DialogTemplate& tpl, CDialog* dialog, HWND owner)
{
    installDialogManager();
    auto* hwnd = new HWND__;
    hwnd->windowClass = kDialogClass;
    hwnd->style = tpl.style;
    hwnd->exStyle = tpl.exStyle;
    hwnd->dialog = dialog;
    // Only the address is kept, so the template has to outlive every use of this field.
    hwnd->dialogTemplate = &tpl;
    hwnd->parent = owner;
    hwnd->text = tpl.caption ? tpl.caption : "";

    auto* widget = new DialogWidget(hwnd, windowFlagsFor(tpl));
    bindWidget(hwnd, widget);
    widget->setObjectName(QStringLiteral("dialog%1").arg(tpl.id));
    widget->setAttribute(Qt::WA_DeleteOnClose, false);
    const QFont font = dialogFont(tpl.font);
    // centreDialog takes its units from the widget's font, so the widget must carry the same font
    // that is measured here.
    widget->setFont(font);
    int baseX = 0, baseY = 0;
    dialogBaseUnits(font, baseX, baseY);
    // A horizontal base unit holds 4 dialog units and a vertical one 8: 200 by 100 units with
    // bases 7 and 16 make 350 by 200 pixels.
    const QSize size(dialogUnitsToPixels(tpl.cx, baseX, 4), dialogUnitsToPixels(tpl.cy, baseY, 8));
    if (tpl.style & WS_THICKFRAME)
        widget->resize(size);
    else
        widget->setFixedSize(size);
    widget->setWindowTitle(QString::fromStdString(hwnd->text));
    if (tpl.style & WS_DISABLED)
        widget->setEnabled(false);
    registerDialog(hwnd);

    for (const DialogControl& control : tpl.controls)
        hwnd->children.push_back(createControl(hwnd, control, font, baseX, baseY));
    nameControlsByLabels(hwnd);
    if (tpl.style & WS_SYSMENU)
        hwnd->systemMenu = createSystemMenu(hwnd);
    dialog->m_hWnd = hwnd;
    hwnd->wnd = dialog;
    return hwnd;
}

void centreDialog(HWND dialog, const DialogTemplate& tpl, HWND owner)
{
    QWidget* w = dialog->widget;
    if (!w)
        return;
    QScreen* screen = QGuiApplication::primaryScreen();
    QWidget* ownerWidget = owner ? owner->widget.data() : nullptr;
    if (ownerWidget && ownerWidget->screen())
        screen = ownerWidget->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);

    int baseX = 0, baseY = 0;
    dialogBaseUnits(w->font(), baseX, baseY);
    QPoint topLeft(dialogUnitsToPixels(tpl.x, baseX, 4), dialogUnitsToPixels(tpl.y, baseY, 8));
    // A position of 0, 0 without any of these styles counts as no position, and the dialog is
    // centred.
    const bool placed = tpl.x != 0 || tpl.y != 0 || (tpl.style & (DS_ABSALIGN | DS_CENTER | DS_CENTERMOUSE));
    if (!placed || (tpl.style & (DS_CENTER | DS_CENTERMOUSE))) {
        QRect over = area;
        // DS_CENTER keeps the work area even when there is an owner; a hidden or minimised owner
        // is passed over too.
        if (!(tpl.style & DS_CENTER) && ownerWidget && ownerWidget->isVisible() && !ownerWidget->isMinimized())
            over = ownerWidget->frameGeometry();
        if (tpl.style & DS_CENTERMOUSE)
            over = QRect(QCursor::pos(), QSize(0, 0));
        // The whole window is centred; its frame is known only once it is shown.
        const QSize frame = w->frameGeometry().size();
        topLeft = over.center() - QPoint(frame.width() / 2, frame.height() / 2);
    } else if (!(tpl.style & DS_ABSALIGN) && ownerWidget) {
        // The template's position counts from the owner's client origin; with DS_ABSALIGN or no
        // owner it stays a screen position.
        topLeft += ownerWidget->mapToGlobal(QPoint(0, 0));
    }
    // Kept inside the work area.
    const QSize frame = w->frameGeometry().size();
    // The lower bound is applied last, so a window wider than the work area keeps its left edge in
    // view. QRect::right() is left + width - 1, hence the + 1.
    topLeft.setX(std::max(area.left(), std::min(topLeft.x(), area.right() + 1 - frame.width())));
    topLeft.setY(std::max(area.top(), std::min(topLeft.y(), area.bottom() + 1 - frame.height())));
    w->move(topLeft);
}

void focusFirstTabStop(HWND dialog)
{
    const std::vector<HWND> stops = tabStops(dialog);
    if (!stops.empty())
        focusControl(stops.front(), Qt::TabFocusReason);
}

}  // namespace platform::ui
