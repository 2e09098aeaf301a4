// The dialog manager: Tab order, radio groups, Enter, Escape, F1 and the system-menu keys of our dialogs.
#include "platform/ui/qt/ip_address_control.h"
#include "platform/ui/qt/qt_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace platform::ui {

namespace {

// Turns key presses in template dialogs into focus moves, button presses and command messages. One
// DialogManager filters the whole application's events; for a key press in a dialog window it
// calls handleKey, whose result says whether the key is used up or goes on to the widget. The
// order of the dialog's children drives Tab, the arrow groups and the label mnemonics, while the
// styles decide what counts as a stop, a group or the default button. The same object follows
// focus changes to keep the default look on the right button.
bool isStop(HWND dialog, HWND control)
{
    return (control->style & WS_TABSTOP) && control->widget && control->widget->isEnabled() &&
           control->widget->isVisibleTo(dialog->widget);
}

// Unlike isStop this ignores WS_TABSTOP and asks the widget itself. Where a focus proxy stands in,
// the proxy's policy counts, since the focus would land there.
bool canTakeFocus(HWND dialog, HWND control)
{
    QWidget* w = control->widget;
    QWidget* target = w && w->focusProxy() ? w->focusProxy() : w;
    return w && w->isEnabled() && w->isVisibleTo(dialog->widget) && target->focusPolicy() != Qt::NoFocus;
}

std::ptrdiff_t indexIn(HWND dialog, HWND control)
{
    auto& children = dialog->children;
    auto at = std::find_if(children.begin(), children.end(), [&](const auto& c) { return c.get() == control; });
    return at == children.end() ? -1 : at - children.begin();
}

HWND childFor(HWND dialog, int id)
{
    for (const auto& child : dialog->children)
        if (child->id == id)
            return child.get();
    return nullptr;
}

// Goes by the style alone, so a disabled default button is found too; press then does nothing, and
// Enter does not fall through to IDOK.
HWND defaultButton(HWND dialog)
{
    for (const auto& child : dialog->children)
        if (isPushButton(child.get()) && (child->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            return child.get();
    return nullptr;
}

void press(HWND button)
{
    // click() emits the signal that createButton connected, so the dialog gets the same BN_CLICKED
    // as from the mouse.
    if (button->widget && button->widget->isEnabled())
        static_cast<QAbstractButton*>(button->widget.data())->click();
}

void sendCommand(HWND dialog, int id)
{
    HWND control = childFor(dialog, id);
    if (control && control->widget && !control->widget->isEnabled())
        return;  // a disabled button's command is not sent
    // The command goes out even when no control has the id, with a null control; so Escape works
    // in a dialog without a Cancel button.
    sendMessage(dialog, WM_COMMAND, MAKELONG(WORD(id), BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

// What the arrow keys reach: any visible, enabled control of the group, group boxes and statics too.
bool reachableByArrow(HWND dialog, HWND control)
{
    QWidget* w = control->widget;
    return w && w->isEnabled() && w->isVisibleTo(dialog->widget);
}

// Arrow keys: the next control of the focused control's group, wrapping inside the group. An
// automatic radio button that is reached unchecked is checked and clicked; a checked one only
// takes the focus.
bool moveInGroup(HWND dialog, HWND focus, bool backwards)
{
    const std::vector<HWND> group = groupOf(focus);
    const auto at = std::find(group.begin(), group.end(), focus);
    if (at == group.end())
        return false;
    const std::ptrdiff_t size = std::ptrdiff_t(group.size());
    const std::ptrdiff_t index = at - group.begin();
    for (std::ptrdiff_t step = 1; step < size; ++step) {
        // Stepping back is adding size - step: in a group of 3 with the focus at 0, the first step
        // back gives (0 + 2) % 3 = 2.
        HWND candidate = group[std::size_t((index + (backwards ? size - step : step)) % size)];
        if (!reachableByArrow(dialog, candidate))
            continue;
        focusControl(candidate, Qt::OtherFocusReason);
        if (isRadioButton(candidate) && (candidate->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON &&
            sendMessage(candidate, BM_GETCHECK) != BST_CHECKED) {
            // The check moves before the parent is told, so its handler already reads the new
            // choice.
            checkRadioInGroup(candidate);
            notifyParent(candidate, BN_CLICKED);
        }
        return true;
    }
    // With nothing else to reach, the key is still used up and the focus stays where it is.
    return true;
}

// The letter a text marks with a single '&', or 0.
QChar mnemonicOf(const std::string& text)
{
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            // Skips the second '&' of a pair, so it cannot start a mnemonic: "A && &B" gives 'b',
            // not a space. A lone '&' at the end marks nothing.
            ++i;
            continue;
        }
        return QChar(text[i + 1]).toLower();
    }
    return QChar();
}

// A static's mnemonic moves the focus to the next control that can take it, as a label does.
// Buttons carry their mnemonics as Qt shortcuts of their own.
bool focusByStaticMnemonic(HWND dialog, QChar letter)
{
    auto& children = dialog->children;
    for (std::size_t i = 0; i < children.size(); ++i) {
        HWND label = children[i].get();
        if (label->windowClass != WC_STATIC || (label->style & SS_NOPREFIX) || (label->style & SS_TYPEMASK) == SS_ICON)
            continue;
        if (!label->widget || !label->widget->isVisibleTo(dialog->widget) || mnemonicOf(label->text) != letter)
            continue;
        for (std::size_t j = i + 1; j < children.size(); ++j) {
            if (canTakeFocus(dialog, children[j].get())) {
                focusControl(children[j].get(), Qt::ShortcutFocusReason);
                return true;
            }
        }
        // The first visible label with the letter decides; a later label with the same letter is
        // not tried.
        return false;
    }
    return false;
}

bool handleKey(HWND dialog, QKeyEvent* event)
{
    // The mask drops the keypad flag, so Enter and the arrows on the number pad count as
    // unmodified.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    QWidget* focusWidget = dialog->widget->focusWidget();
    // The focus may be on a widget inside a control, so it is traced up to the control that holds
    // it; a control of another dialog counts as none.
    HWND focus = controlContaining(focusWidget);
    if (focus && focus->parent != dialog)
        focus = nullptr;

    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        // Shift+Tab may come as Backtab or as Tab with Shift held; both go back.
        const bool backwards = event->key() == Qt::Key_Backtab || (mods & Qt::ShiftModifier);
        if (HWND next = nextTabStop(dialog, focus, backwards))
            focusControl(next, backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return true;
    }
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        if (mods || !focus || wantsArrows(focus))
            return false;
        return moveInGroup(dialog, focus, event->key() == Qt::Key_Left || event->key() == Qt::Key_Up);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        // A focused push button wins over the default one. Without either, IDOK is sent as if its
        // button had been pressed.
        if (isPushButton(focus) && (focus->style & BS_TYPEMASK) != BS_GROUPBOX)
            press(focus);
        else if (HWND button = defaultButton(dialog))
            press(button);
        else
            sendCommand(dialog, IDOK);
        return true;
    case Qt::Key_Escape:
        if (mods)
            return false;
        sendCommand(dialog, IDCANCEL);
        return true;
    case Qt::Key_F1:
        if (mods)
            return false;
        sendMessage(dialog, WM_COMMAND, MAKELONG(WORD(ID_HELP), 0), 0);
        return true;
    case Qt::Key_Space:
        if (mods != Qt::AltModifier || !(dialog->style & WS_SYSMENU))
            return false;
        sendMessage(dialog, WM_SYSCOMMAND, SC_KEYMENU, ' ');
        return true;
    case Qt::Key_F4:
        if (mods != Qt::AltModifier)
            return false;
        sendMessage(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
    default:
        // The typed character comes first, so the letter follows the keyboard layout. The key code
        // below serves when Alt leaves no such text: Key_C gives 'a' + 2 = 'c'.
        if (mods == Qt::AltModifier && event->text().size() == 1 && event->text()[0].isLetterOrNumber())
            return focusByStaticMnemonic(dialog, event->text()[0].toLower());
        if (mods == Qt::AltModifier && event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
            return focusByStaticMnemonic(dialog, QChar(char('a' + (event->key() - Qt::Key_A))));
        return false;
    }
}

// A focused push button shows itself as the one Enter presses; elsewhere the template's
// default button does. Only the look changes: Enter goes by the styles (handleKey).
void showDefaultFor(HWND dialog, HWND focus)
{
    const bool focusIsButton = isPushButton(focus) && (focus->style & BS_TYPEMASK) != BS_GROUPBOX;
    for (const auto& child : dialog->children) {
        if (!isPushButton(child.get()) || !child->widget)
            continue;
        const bool shown = focusIsButton ? child.get() == focus
                                         : (child->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
        static_cast<QPushButton*>(child->widget.data())->setDefault(shown);
    }
}

class DialogManager : public QObject {
public:
    explicit DialogManager(QApplication* app) : QObject(app)
    {
        connect(app, &QApplication::focusChanged, this, [](QWidget*, QWidget* now) {
            // No widget has the focus, as when the application is left; the buttons keep their
            // look until it returns.
            if (!now)
                return;
            HWND dialog = hwndOf(now->window());
            if (!dialog || !isDialogWindow(dialog))
                return;
            HWND focus = controlContaining(now);
            showDefaultFor(dialog, focus && focus->parent == dialog ? focus : nullptr);
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt also delivers a key press to the native window object, which is no widget; passing
        // that one by keeps one press from acting twice.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        QWidget* window = static_cast<QWidget*>(watched)->window();
        HWND dialog = hwndOf(window);
        if (!dialog || !isDialogWindow(dialog) || !dialog->widget)
            return false;
        if (!window->isEnabled())
            return true;  // an owner disabled under a modal box or dialog takes no keys
        return handleKey(dialog, static_cast<QKeyEvent*>(event));
    }
};

}  // namespace

void installDialogManager()
{
    // The application owns the manager, and the QPointer turns null when it is deleted, so a later
    // application gets its own. Repeated calls, and calls without an application, change nothing.
    static QPointer<DialogManager> manager;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (manager || !app)
        return;
    manager = new DialogManager(app);
    app->installEventFilter(manager);
}

std::vector<HWND> tabStops(HWND dialog)
{
    std::vector<HWND> stops;
    for (const auto& child : dialog->children)
        if (isStop(dialog, child.get()))
            stops.push_back(child.get());
    return stops;
}

// Returns the next stop in child order, wrapping at the ends, or null when there is none. A null
// from, or one outside this dialog, starts at the first stop, or at the last when going backwards.
HWND nextTabStop(HWND dialog, HWND from, bool backwards)
{
    auto& children = dialog->children;
    const std::ptrdiff_t count = std::ptrdiff_t(children.size());
    if (count == 0)
        return nullptr;
    std::ptrdiff_t at = from ? indexIn(dialog, from) : -1;
    if (at < 0)
        at = backwards ? 0 : count - 1;  // start so that the first step lands on an end
    // Counting up to and including count comes back to the start, so a lone stop returns itself.
    // The added count keeps the index positive: of 5 children, one step back from 0 gives -1, then
    // 4.
    for (std::ptrdiff_t step = 1; step <= count; ++step) {
        const std::ptrdiff_t i = ((at + (backwards ? -step : step)) % count + count) % count;
        if (isStop(dialog, children[std::size_t(i)].get()))
            return children[std::size_t(i)].get();
    }
    return nullptr;
}

void focusControl(HWND control, Qt::FocusReason reason)
{
    QWidget* w = control ? control->widget.data() : nullptr;
    if (!w || !w->isEnabled())
        return;
    // An IP address is entered at its first field whatever the reason, also when Tab goes
    // backwards.
    if (auto* ip = dynamic_cast<IpAddressControl*>(w)) {
        ip->enterField(0);
        return;
    }
    w->setFocus(reason);
    // Tabbing into an edit selects its text, so typing replaces it.
    auto* edit = dynamic_cast<QLineEdit*>(w);
    if (edit && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason))
        edit->selectAll();
}

}  // namespace platform::ui
