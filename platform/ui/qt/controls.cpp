// Template controls: made, given their text and sent their messages through their window class.
#include "platform/ui/controls.h"
#include "platform/ui/face.h"

#include "platform/ui/qt/accessibility.h"
#include "platform/ui/qt/control_class.h"

#include <algorithm>
#include <cstring>

namespace platform::ui {

namespace {

// A class nobody registered: a bare window that keeps its text and takes no focus.
const ControlClass kUnregisteredClass = {
    .name = "",
    .create = [](HWND, const DialogControl&, QWidget* parent) {
        auto* w = new QWidget(parent);
        w->setFocusPolicy(Qt::NoFocus);
        return w;
    },
    .text = nullptr,
    .setText = nullptr,
    .proc = nullptr,
    .wantsArrows = false,
    .takesLabel = false,
    .accessibleClass = nullptr,
    .accessible = nullptr,
};

// Gives a usable record even when no class was found, so callers test only its optional functions
// for null, never the record itself.
const ControlClass& classOf(HWND hwnd)
{
    return hwnd->controlClass ? *hwnd->controlClass : kUnregisteredClass;
}

// The size counts the terminator. "Cancel" into a size of 4 copies 3 bytes, writes "Can" and its
// null, and returns 3. A size of 0 must leave early, as size - 1 would wrap round to a huge count.
LRESULT copyOut(const std::string& text, WPARAM size, LPARAM buffer)
{
    if (size == 0 || !buffer)
        return 0;
    const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(reinterpret_cast<char*>(buffer), text.data(), n);
    reinterpret_cast<char*>(buffer)[n] = '\0';
    return LRESULT(n);
}

void applyText(HWND hwnd, const std::string& text)
{
    // The text is stored as given, even for a class that shows nothing; the dialog manager reads a
    // static's '&' from this copy.
    hwnd->text = text;
    if (hwnd->widget && classOf(hwnd).setText)
        classOf(hwnd).setText(hwnd, text);
}

}  // namespace

std::string windowText(HWND hwnd)
{
    if (!hwnd)
        return {};
    // A class with a text function holds the live value in its widget, so hwnd->text may lag
    // behind it.
    if (hwnd->widget && !isDialogWindow(hwnd) && classOf(hwnd).text)
        return classOf(hwnd).text(hwnd);
    return hwnd->text;
}

LRESULT controlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A handle can outlive its widget; from then on every message is answered with 0.
    if (!hwnd || !hwnd->widget)
        return 0;
    switch (message) {
    case WM_SETTEXT:
        applyText(hwnd, lParam ? reinterpret_cast<const char*>(lParam) : "");
        return TRUE;
    case WM_GETTEXT:
        return copyOut(windowText(hwnd), wParam, lParam);
    case WM_GETTEXTLENGTH:
        // Leaves out the terminator, so a buffer for WM_GETTEXT needs one byte more than this.
        return LRESULT(windowText(hwnd).size());
    default:
        return classOf(hwnd).proc ? classOf(hwnd).proc(hwnd, message, wParam, lParam) : 0;
    }
}

bool wantsArrows(HWND hwnd)
{
    return hwnd && classOf(hwnd).wantsArrows;
}

bool takesLabel(HWND hwnd)
{
    return hwnd && classOf(hwnd).takesLabel;
}

void notifyParent(HWND control, UINT code)
{
    // Inside quietly() notifying is false, so changes the framework makes stop here and the dialog
    // hears only of the user's.
    if (!control || !control->notifying || !control->parent)
        return;
    // The id goes in the low word and the code in the high one: id 1001 with code 5 gives 5 *
    // 65536 + 1001 = 328681.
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
        // Adding n before subtracting keeps the unsigned index from going below zero.
        const std::size_t i = (index + n - step) % n;
        if (children[i]->style & WS_GROUP) {
            head = i;
            break;
        }
    }
    // The list starts at the head, not at the control asked about. With five children and WS_GROUP
    // on the third only, asking for the fifth walks back to the third and gives third, fourth,
    // fifth, first, second; with WS_GROUP on the first as well, it stops after the fifth.
    std::vector<HWND> group{children[head].get()};
    for (std::size_t step = 1; step < n && !(children[(head + step) % n]->style & WS_GROUP); ++step)
        group.push_back(children[(head + step) % n].get());
    return group;
}

std::unique_ptr<HWND__> createControl(HWND dialog, const DialogControl& control, const QFont&, int baseX,
                                      int baseY)
{
    // Comes before the widget exists, so that its class's accessible interface can be found from
    // the start.
    installAccessibleInterfaces();
    auto hwnd = std::make_unique<HWND__>();
    hwnd->id = control.id;
    hwnd->windowClass = control.windowClass ? control.windowClass : "";
    hwnd->controlClass = findControlClass(hwnd->windowClass);
    hwnd->style = control.style;
    hwnd->exStyle = control.exStyle;
    hwnd->parent = dialog;
    // The object stays at this address when the unique_ptr is handed on, so signal handlers made
    // by the class may keep h.
    HWND h = hwnd.get();
    QWidget* w = classOf(h).create(h, control, dialog->widget);
    bindWidget(h, w);
    w->setObjectName(QString::number(control.id));
    // Dialog units are quarters of the base width across and eighths of the base height down: 40
    // units across at a base of 8 are 80 pixels.
    w->setGeometry(dialogUnitsToPixels(control.x, baseX, 4), dialogUnitsToPixels(control.y, baseY, 8),
                  dialogUnitsToPixels(control.cx, baseX, 4), dialogUnitsToPixels(control.cy, baseY, 8));
    w->setEnabled(!(control.style & WS_DISABLED));
    w->setVisible(control.style & WS_VISIBLE);
    // Comes last because setText works on the bound widget; before bindWidget the text would only
    // be stored.
    applyText(h, control.text ? control.text : "");
    return hwnd;
}

}  // namespace platform::ui

namespace face = platform::ui::face;

LRESULT face::sendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return platform::ui::sendMessage(hwnd, message, wParam, lParam);
}

LRESULT face::addListLine(HWND list, const std::string& utf8)
{
    return platform::ui::sendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(utf8.c_str()));
}

std::optional<std::string> face::listLine(HWND list, int index)
{
    const LRESULT length = platform::ui::sendMessage(list, LB_GETTEXTLEN, WPARAM(index));
    if (length == LB_ERR)
        return std::nullopt;
    // LB_GETTEXT is given no buffer size, so the length must be asked for first. A length of 3
    // makes a 4-byte buffer, and the resize below drops the terminator again.
    std::string line(std::size_t(length) + 1, '\0');
    if (platform::ui::sendMessage(list, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(line.data())) == LB_ERR)
        return std::nullopt;
    line.resize(std::size_t(length));
    return line;
}
