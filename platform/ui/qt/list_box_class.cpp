// The ListBox class: lines added in order or sorted, one selectable, scroll bars as the style says.
#include "platform/ui/qt/control_class.h"

#include <QListWidget>
#include <QScrollBar>

#include <cstring>

namespace platform::ui {

namespace {

// A list box scrolls sideways only as far as its horizontal extent (LB_SETHORIZONTALEXTENT) goes
// past its width; the extent is 0 until a program sets it, which ours never do, so it does not.
class ListBoxControl : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    void updateGeometries() override
    {
        QListWidget::updateGeometries();
        horizontalScrollBar()->setRange(0, 0);
    }
};

// A scroll bar the style asks for: always there with LBS_DISABLENOSCROLL, disabled while there is
// nothing to scroll; otherwise only while there is.
void setScrollBar(QListWidget* list, QScrollBar* bar, bool wanted, DWORD style,
                  void (QAbstractScrollArea::*setPolicy)(Qt::ScrollBarPolicy))
{
    if (!wanted) {
        (list->*setPolicy)(Qt::ScrollBarAlwaysOff);
        return;
    }
    if (!(style & LBS_DISABLENOSCROLL)) {
        (list->*setPolicy)(Qt::ScrollBarAsNeeded);
        return;
    }
    (list->*setPolicy)(Qt::ScrollBarAlwaysOn);
    bar->setEnabled(false);
    QObject::connect(bar, &QScrollBar::rangeChanged, bar, [bar](int min, int max) { bar->setEnabled(max > min); });
}

QWidget* createListBox(HWND h, const DialogControl& control, QWidget* parent)
{
    auto* list = new ListBoxControl(parent);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSortingEnabled(false);  // LB_ADDSTRING places the lines itself
    list->setUniformItemSizes(true);
    list->setFocusPolicy(Qt::StrongFocus);
    if (!(control.style & WS_BORDER) && !(control.exStyle & WS_EX_CLIENTEDGE))
        list->setFrameStyle(QFrame::NoFrame);
    // Both bars sit inside the border and take their room from the lines.
    setScrollBar(list, list->verticalScrollBar(), control.style & WS_VSCROLL, control.style,
                 &QAbstractScrollArea::setVerticalScrollBarPolicy);
    setScrollBar(list, list->horizontalScrollBar(), control.style & WS_HSCROLL, control.style,
                 &QAbstractScrollArea::setHorizontalScrollBarPolicy);
    if (control.style & LBS_NOTIFY) {
        QObject::connect(list, &QListWidget::itemSelectionChanged, list, [h] { notifyParent(h, LBN_SELCHANGE); });
        QObject::connect(list, &QListWidget::itemDoubleClicked, list, [h] { notifyParent(h, LBN_DBLCLK); });
    }
    return list;
}

LRESULT listBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* list = static_cast<QListWidget*>(hwnd->widget.data());
    switch (message) {
    case LB_ADDSTRING: {
        const QString text = lParam ? QString::fromUtf8(reinterpret_cast<const char*>(lParam)) : QString();
        int row = list->count();
        if (hwnd->style & LBS_SORT) {
            row = 0;
            while (row < list->count() && QString::compare(list->item(row)->text(), text, Qt::CaseInsensitive) <= 0)
                ++row;
        }
        quietly(hwnd, [&] { list->insertItem(row, text); });
        return row;
    }
    case LB_RESETCONTENT:
        quietly(hwnd, [&] { list->clear(); });
        return 0;
    case LB_GETCOUNT:
        return list->count();
    case LB_GETTEXTLEN:
    case LB_GETTEXT: {
        const int row = int(wParam);
        if (row < 0 || row >= list->count())
            return LB_ERR;
        const std::string text = list->item(row)->text().toStdString();
        if (message == LB_GETTEXTLEN)
            return LRESULT(text.size());
        if (!lParam)
            return LB_ERR;
        std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
        return LRESULT(text.size());
    }
    default:
        return 0;
    }
}

}  // namespace

const ControlClass kListBoxClass = {
    .name = WC_LISTBOX,
    .create = createListBox,
    .text = nullptr,
    .setText = nullptr,
    .proc = listBoxProc,
    .wantsArrows = true,
    .takesLabel = true,
    .accessibleClass = nullptr,
    .accessible = nullptr,
};

}  // namespace platform::ui
