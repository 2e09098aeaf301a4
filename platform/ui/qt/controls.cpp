// Template controls: the Qt widget of each window class and the class's own message processing.
#include "platform/ui/controls.h"

#include "platform/ui/qt/accessibility.h"
#include "platform/ui/qt/edit_control.h"
#include "platform/ui/qt/edit_text_validator.h"
#include "platform/ui/qt/group_box_control.h"
#include "platform/ui/qt/ip_address_control.h"
#include "platform/ui/qt/qt_window.h"
#include "platform/ui/qt/radio_control.h"
#include "platform/ui/qt/static_control.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>
#include <cstring>

namespace platform::ui {

namespace {

enum class Kind { Static, GroupBox, PushButton, Radio, CheckBox, Edit, ListBox, IpAddress, Unknown };

bool sameClass(const std::string& a, const char* b)
{
    return a.size() == std::strlen(b) && std::equal(a.begin(), a.end(), b, [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

Kind kindOf(const std::string& windowClass, DWORD style)
{
    if (sameClass(windowClass, WC_STATIC))
        return Kind::Static;
    if (sameClass(windowClass, WC_EDIT))
        return Kind::Edit;
    if (sameClass(windowClass, WC_LISTBOX))
        return Kind::ListBox;
    if (sameClass(windowClass, WC_IPADDRESS))
        return Kind::IpAddress;
    if (sameClass(windowClass, WC_BUTTON)) {
        switch (style & BS_TYPEMASK) {
        case BS_GROUPBOX:
            return Kind::GroupBox;
        case BS_AUTORADIOBUTTON:
            return Kind::Radio;
        case BS_AUTOCHECKBOX:
            return Kind::CheckBox;
        default:
            return Kind::PushButton;
        }
    }
    return Kind::Unknown;
}

Kind kindOf(HWND hwnd)
{
    return kindOf(hwnd->windowClass, hwnd->style);
}

// Runs a change the framework makes to a control without the notifications a user's change sends.
template <typename F>
void quietly(HWND hwnd, F&& change)
{
    const bool before = hwnd->notifying;
    hwnd->notifying = false;
    change();
    hwnd->notifying = before;
}

LRESULT copyOut(const std::string& text, WPARAM size, LPARAM buffer)
{
    if (size == 0 || !buffer)
        return 0;
    const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(reinterpret_cast<char*>(buffer), text.data(), n);
    reinterpret_cast<char*>(buffer)[n] = '\0';
    return LRESULT(n);
}

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

void applyText(HWND hwnd, const std::string& text)
{
    hwnd->text = text;
    QWidget* w = hwnd->widget;
    if (!w)
        return;
    quietly(hwnd, [&] {
        switch (kindOf(hwnd)) {
        case Kind::Static:
            static_cast<StaticControl*>(w)->setRawText(qs(text));
            renameLabelledControl(hwnd);
            break;
        case Kind::GroupBox:
            static_cast<QGroupBox*>(w)->setTitle(qs(text));
            break;
        case Kind::PushButton:
        case Kind::Radio:
        case Kind::CheckBox:
            static_cast<QAbstractButton*>(w)->setText(qs(text));
            renameLabelledControl(hwnd);
            break;
        case Kind::Edit:
            break;  // below: a changed edit text notifies EN_CHANGE, as the user's change does
        case Kind::IpAddress:
            static_cast<IpAddressControl*>(w)->setText(qs(text));
            break;
        case Kind::ListBox:
        case Kind::Unknown:
            break;
        }
    });
    if (kindOf(hwnd) == Kind::Edit)
        static_cast<QLineEdit*>(w)->setText(qs(text));
}

LRESULT listBoxProc(HWND hwnd, QListWidget* list, UINT message, WPARAM wParam, LPARAM lParam)
{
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

LRESULT ipAddressProc(HWND hwnd, IpAddressControl* ip, UINT message, WPARAM, LPARAM lParam)
{
    switch (message) {
    case IPM_ISBLANK:
        return ip->isBlank() ? 1 : 0;
    case IPM_GETADDRESS: {
        DWORD packed = 0;
        const int count = ip->address(packed);
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = packed;
        return count;
    }
    case IPM_SETADDRESS:
        quietly(hwnd, [&] { ip->setAddress(DWORD(lParam)); });
        return 0;
    case IPM_CLEARADDRESS:
        quietly(hwnd, [&] { ip->clear(); });
        return 0;
    default:
        return 0;
    }
}

}  // namespace

std::string windowText(HWND hwnd)
{
    if (!hwnd)
        return {};
    if (hwnd->widget && !isDialogWindow(hwnd)) {
        switch (kindOf(hwnd)) {
        case Kind::Edit:
            return static_cast<QLineEdit*>(hwnd->widget.data())->text().toStdString();
        case Kind::IpAddress:
            return static_cast<IpAddressControl*>(hwnd->widget.data())->text().toStdString();
        default:
            break;
        }
    }
    return hwnd->text;
}

LRESULT controlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!hwnd || !hwnd->widget)
        return 0;
    switch (message) {
    case WM_SETTEXT:
        applyText(hwnd, lParam ? reinterpret_cast<const char*>(lParam) : "");
        return TRUE;
    case WM_GETTEXT:
        return copyOut(windowText(hwnd), wParam, lParam);
    case WM_GETTEXTLENGTH:
        return LRESULT(windowText(hwnd).size());
    default:
        break;
    }
    QWidget* w = hwnd->widget;
    switch (kindOf(hwnd)) {
    case Kind::Radio:
    case Kind::CheckBox:
    case Kind::PushButton:
        if (message == BM_GETCHECK)
            return static_cast<QAbstractButton*>(w)->isChecked() ? BST_CHECKED : BST_UNCHECKED;
        if (message == BM_SETCHECK && kindOf(hwnd) == Kind::Radio) {
            setRadioCheck(hwnd, wParam == BST_CHECKED);
            return 0;
        }
        if (message == BM_SETCHECK && kindOf(hwnd) != Kind::PushButton) {
            quietly(hwnd, [&] { static_cast<QAbstractButton*>(w)->setChecked(wParam == BST_CHECKED); });
            return 0;
        }
        return 0;
    case Kind::Edit:
        if (message == EM_SETSEL) {
            auto* edit = static_cast<QLineEdit*>(w);
            const int length = int(edit->text().size());
            int start = int(LPARAM(wParam)), end = int(lParam);
            if (start < 0) {
                edit->deselect();
                return 0;
            }
            if (end < 0 || end > length)
                end = length;
            start = std::min(start, length);
            edit->setSelection(start, end - start);
        }
        return 0;
    case Kind::ListBox:
        return listBoxProc(hwnd, static_cast<QListWidget*>(w), message, wParam, lParam);
    case Kind::IpAddress:
        return ipAddressProc(hwnd, static_cast<IpAddressControl*>(w), message, wParam, lParam);
    default:
        return 0;
    }
}

// A check leaves the template's tab stops as they are: a radio without WS_TABSTOP never takes the
// focus from Tab, and the dialog opens at its first tab stop.
void setRadioCheck(HWND radio, bool checked)
{
    if (radio->widget)
        quietly(radio, [&] { static_cast<QAbstractButton*>(radio->widget.data())->setChecked(checked); });
}

bool wantsArrows(HWND hwnd)
{
    if (!hwnd)
        return false;
    const Kind k = kindOf(hwnd);
    return k == Kind::Edit || k == Kind::ListBox || k == Kind::IpAddress;
}

void notifyParent(HWND control, UINT code)
{
    if (!control || !control->notifying || !control->parent)
        return;
    sendMessage(control->parent, WM_COMMAND, MAKELONG(WORD(control->id), WORD(code)),
                reinterpret_cast<LPARAM>(control));
}

std::vector<HWND> groupOf(HWND control)
{
    HWND dialog = control ? control->parent : nullptr;
    if (!dialog)
        return {};
    auto& children = dialog->children;
    const std::size_t n = children.size();
    auto at = std::find_if(children.begin(), children.end(), [&](const auto& c) { return c.get() == control; });
    if (at == children.end())
        return {};
    // The head is the nearest WS_GROUP control at or before this one, round the template's start
    // as the system's dialog manager goes; a template without one is a single group.
    const std::size_t index = std::size_t(at - children.begin());
    std::size_t head = 0;
    for (std::size_t step = 0; step < n; ++step) {
        const std::size_t i = (index + n - step) % n;
        if (children[i]->style & WS_GROUP) {
            head = i;
            break;
        }
    }
    std::vector<HWND> group{children[head].get()};
    for (std::size_t step = 1; step < n && !(children[(head + step) % n]->style & WS_GROUP); ++step)
        group.push_back(children[(head + step) % n].get());
    return group;
}

void checkRadioInGroup(HWND radio)
{
    for (HWND h : groupOf(radio))
        if (kindOf(h) == Kind::Radio)
            setRadioCheck(h, h == radio);
}

bool isPushButton(HWND hwnd)
{
    return hwnd && kindOf(hwnd) == Kind::PushButton;
}

bool isRadioButton(HWND hwnd)
{
    return hwnd && kindOf(hwnd) == Kind::Radio;
}

bool isButton(HWND hwnd)
{
    if (!hwnd)
        return false;
    const Kind k = kindOf(hwnd);
    return k == Kind::PushButton || k == Kind::Radio || k == Kind::CheckBox;
}

std::unique_ptr<HWND__> createControl(HWND dialog, const DialogControl& control, const QFont&, int baseX,
                                      int baseY)
{
    installAccessibleInterfaces();
    auto hwnd = std::make_unique<HWND__>();
    hwnd->id = control.id;
    hwnd->windowClass = control.windowClass ? control.windowClass : "";
    hwnd->style = control.style;
    hwnd->exStyle = control.exStyle;
    hwnd->parent = dialog;
    HWND h = hwnd.get();
    QWidget* parent = dialog->widget;
    QWidget* w = nullptr;
    const std::string text = control.text ? control.text : "";

    switch (kindOf(hwnd->windowClass, control.style)) {
    case Kind::Static: {
        auto* label = new StaticControl(control.style, control.exStyle, parent);
        if ((control.style & SS_TYPEMASK) == SS_ICON)
            label->setIcon(AfxLoadIcon(control.iconId));
        w = label;
        break;
    }
    case Kind::GroupBox: {
        w = new GroupBoxControl(parent);
        break;
    }
    case Kind::Radio: {
        auto* radio = new RadioControl(parent);
        radio->setAutoExclusive(false);  // the group is the template's, not the parent's
        QObject::connect(radio, &QAbstractButton::clicked, radio, [h] {
            if ((h->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                checkRadioInGroup(h);
            notifyParent(h, BN_CLICKED);
        });
        w = radio;
        break;
    }
    case Kind::CheckBox: {
        auto* box = new QCheckBox(parent);
        QObject::connect(box, &QAbstractButton::clicked, box, [h] { notifyParent(h, BN_CLICKED); });
        w = box;
        break;
    }
    case Kind::PushButton: {
        auto* button = new QPushButton(parent);
        button->setAutoDefault(false);  // the dialog manager decides what Enter presses
        button->setDefault((control.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        QObject::connect(button, &QAbstractButton::clicked, button, [h] { notifyParent(h, BN_CLICKED); });
        w = button;
        break;
    }
    case Kind::Edit: {
        auto* edit = new EditControl(parent);
        edit->setValidator(new EditTextValidator(edit));
        edit->setReadOnly(control.style & ES_READONLY);
        edit->setFrame((control.style & WS_BORDER) || (control.exStyle & WS_EX_CLIENTEDGE));
        QObject::connect(edit, &QLineEdit::textChanged, edit, [h] { notifyParent(h, EN_CHANGE); });
        w = edit;
        break;
    }
    case Kind::ListBox: {
        auto* list = new QListWidget(parent);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setSortingEnabled(false);  // LB_ADDSTRING places the lines itself
        list->setUniformItemSizes(true);
        if (!(control.style & WS_BORDER) && !(control.exStyle & WS_EX_CLIENTEDGE))
            list->setFrameStyle(QFrame::NoFrame);
        if (control.style & LBS_DISABLENOSCROLL) {
            list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            QScrollBar* bar = list->verticalScrollBar();
            bar->setEnabled(false);
            QObject::connect(bar, &QScrollBar::rangeChanged, bar,
                             [bar](int min, int max) { bar->setEnabled(max > min); });
        } else {
            list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        }
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        if (control.style & LBS_NOTIFY) {
            QObject::connect(list, &QListWidget::itemSelectionChanged, list,
                             [h] { notifyParent(h, LBN_SELCHANGE); });
            QObject::connect(list, &QListWidget::itemDoubleClicked, list, [h] { notifyParent(h, LBN_DBLCLK); });
        }
        w = list;
        break;
    }
    case Kind::IpAddress:
        w = new IpAddressControl(parent);
        break;
    case Kind::Unknown:
        w = new QWidget(parent);
        break;
    }

    bindWidget(h, w);
    w->setObjectName(QString::number(control.id));
    const Kind kind = kindOf(h);
    if (kind == Kind::Static || kind == Kind::GroupBox || kind == Kind::Unknown)
        w->setFocusPolicy(Qt::NoFocus);
    else if (kind != Kind::IpAddress)
        w->setFocusPolicy(Qt::StrongFocus);
    w->setGeometry(dialogUnitsToPixels(control.x, baseX, 4), dialogUnitsToPixels(control.y, baseY, 8),
                  dialogUnitsToPixels(control.cx, baseX, 4), dialogUnitsToPixels(control.cy, baseY, 8));
    w->setEnabled(!(control.style & WS_DISABLED));
    w->setVisible(control.style & WS_VISIBLE);
    if (kind != Kind::ListBox)
        applyText(h, text);
    else
        h->text = text;
    return hwnd;
}

}  // namespace platform::ui

int CListBox::AddString(LPCTSTR lpszItem)
{
    return int(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszItem ? lpszItem : "")));
}

int CListBox::GetCount() const
{
    return m_hWnd ? int(platform::ui::sendMessage(m_hWnd, LB_GETCOUNT)) : int(LB_ERR);
}

int CListBox::GetText(int nIndex, CString& rString) const
{
    if (!m_hWnd)
        return int(LB_ERR);
    const LRESULT length = platform::ui::sendMessage(m_hWnd, LB_GETTEXTLEN, WPARAM(nIndex));
    if (length == LB_ERR) {
        rString.Empty();
        return int(LB_ERR);
    }
    std::string buffer(std::size_t(length) + 1, '\0');
    platform::ui::sendMessage(m_hWnd, LB_GETTEXT, WPARAM(nIndex), reinterpret_cast<LPARAM>(buffer.data()));
    buffer.resize(std::size_t(length));
    rString = CString(std::move(buffer));
    return int(length);
}

void CListBox::ResetContent()
{
    SendMessage(LB_RESETCONTENT);
}

BOOL CIPAddressCtrl::IsBlank() const
{
    return m_hWnd && platform::ui::sendMessage(m_hWnd, IPM_ISBLANK) ? TRUE : FALSE;
}

int CIPAddressCtrl::GetAddress(DWORD& dwAddress)
{
    return int(SendMessage(IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&dwAddress)));
}

void CIPAddressCtrl::SetAddress(DWORD dwAddress)
{
    SendMessage(IPM_SETADDRESS, 0, LPARAM(dwAddress));
}

void CIPAddressCtrl::ClearAddress()
{
    SendMessage(IPM_CLEARADDRESS);
}
