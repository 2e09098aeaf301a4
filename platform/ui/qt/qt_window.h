// Our window object behind HWND, and the framework's internal calls between its parts.
#pragma once

#include "platform/ui/gdi.h"
#include "platform/ui/menu.h"
#include "platform/ui/resources.h"
#include "platform/ui/wnd.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class CDialog;
class QEventLoop;
namespace platform::ui {
struct ControlClass;
}
class QPainter;

struct HWND__ {
    QPointer<QWidget> widget;
    int id = 0;
    std::string windowClass;  // "#32770" for dialogs
    const platform::ui::ControlClass* controlClass = nullptr;  // a control's registered class
    DWORD style = 0;
    DWORD exStyle = 0;
    CWnd* wnd = nullptr;                // the wrapper attached by Attach or subclassing
    std::unique_ptr<CWnd> temporary;    // the wrapper FromHandle hands out otherwise
    CDialog* dialog = nullptr;          // for a dialog window
    HWND parent = nullptr;              // a control's dialog; a dialog's owner
    std::vector<std::unique_ptr<HWND__>> children;  // template order
    std::string text;                   // static and dialog text as given, mnemonics included
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    HMENU systemMenu = nullptr;
    QPainter* painter = nullptr;        // set while Qt paints the window
    QEventLoop* modalLoop = nullptr;
    const DialogTemplate* dialogTemplate = nullptr;  // for a dialog window
    bool placeOnShow = false;           // centred by the framework; placed again once its frame is known
    bool notifying = true;              // control notifications on; off while the framework changes a control
};

struct MenuItem {
    UINT id;
    UINT flags;
    std::string text;
};

struct HMENU__ {
    std::vector<MenuItem> items;
    CMenu wrapper;
};

struct HICON__ {
    const IconResource* resource;
    QIcon icon;  // built on first use: pixmaps need the GUI application
    bool built = false;
};

struct HDC__ {
    HWND hwnd;
    QPainter* painter;  // null when the paint was not started by Qt
};

namespace platform::ui {

inline constexpr const char* kDialogClass = "#32770";

QWidget* widgetOf(HWND hwnd);
HWND hwndOf(const QWidget* widget);         // the window the widget stands for, or null
HWND controlContaining(const QWidget* widget);  // nearest ancestor (or itself) that is a window
HWND topLevelOf(HWND hwnd);
void bindWidget(HWND hwnd, QWidget* widget);  // the widget now stands for hwnd
void registerDialog(HWND hwnd);

LRESULT sendMessage(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// What a window does with a message its map leaves alone: the class's own processing.
LRESULT defaultWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT controlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

std::string windowText(HWND hwnd);
void setWindowText(HWND hwnd, const char* text);

// Controls of a dialog template.
std::unique_ptr<HWND__> createControl(HWND dialog, const DialogControl& control, const QFont& font,
                                      int baseX, int baseY);
void notifyParent(HWND control, UINT code);
// The control's group in template order from its head, running round the template's end.
std::vector<HWND> groupOf(HWND control);
void checkRadioInGroup(HWND radio);  // checks it and clears the others of its group
void setRadioCheck(HWND radio, bool checked);  // the check alone; the tab stops stay the template's
bool wantsArrows(HWND hwnd);  // the control keeps the arrow keys for itself (edits, lists, the address)
bool takesLabel(HWND hwnd);   // its text is its value: it is named after the label before it
bool isPushButton(HWND hwnd);
bool isRadioButton(HWND hwnd);
bool isButton(HWND hwnd);

// Dialog windows.
HWND createDialogWindow(const DialogTemplate& tpl, CDialog* dialog, HWND owner);
void destroyWindow(HWND hwnd);
QFont dialogFont(const DialogFont& font);
void dialogBaseUnits(const QFont& font, int& baseX, int& baseY);
// Dialog units to pixels: value * base / units per base, rounded half away from zero as MulDiv rounds.
int dialogUnitsToPixels(int value, int base, int unitsPerBase);
void centreDialog(HWND dialog, const DialogTemplate& tpl, HWND owner);
void focusFirstTabStop(HWND dialog);
bool isDialogWindow(HWND hwnd);
HWND lastActiveDialog();  // most recently created dialog still alive, or null

// The dialog manager: keyboard navigation and the system menu.
void installDialogManager();
std::vector<HWND> tabStops(HWND dialog);
HWND nextTabStop(HWND dialog, HWND from, bool backwards);
void focusControl(HWND control, Qt::FocusReason reason);
HMENU createSystemMenu(HWND hwnd);
void destroyMenu(HMENU menu);
void refreshSystemMenu(HWND hwnd);
QWidget* openSystemMenu(HWND hwnd, const QPoint& globalPos);

// Icons and painting.
const QIcon& qtIcon(HICON icon);
void recordPaint(const PaintOp& op);
bool isLiveContext(HDC hdc);  // a paint context that is still open

// Disables a top-level window while a modal box or dialog is up; enabled again, it gets back its
// activation and the control that had the focus (disabling took the focus away).
class ModalDisable {
public:
    explicit ModalDisable(HWND top);
    ~ModalDisable() { release(); }
    ModalDisable(const ModalDisable&) = delete;
    ModalDisable& operator=(const ModalDisable&) = delete;
    void release();

private:
    HWND m_top = nullptr;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_focus;
};

// Modal runs: the stack of dialogs in DoModal, innermost last.
void pushModal(HWND dialog);
void popModal(HWND dialog);
HWND innermostModal();

std::string exeBaseName();
std::string baseNameOf(const std::string& path);  // no directory, no extension
std::string exePath();

}  // namespace platform::ui
