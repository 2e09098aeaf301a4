// Window classes of template controls, registered by name as the system registers them: each says
// how its widget is made, what its text is and how it is set, which messages it answers itself,
// whether it keeps the arrow keys, and what a screen reader is told of it.
#pragma once

#include "platform/ui/qt/qt_window.h"
#include "platform/ui/resources.h"

#include <QString>

#include <string>
#include <string_view>

class QAccessibleInterface;

namespace platform::ui {

struct ControlClass {
    const char* name;  // matched without regard to case, as class names are
    // The control's widget, with its class's own look and signals; the framework places it, binds
    // it to hwnd, enables and shows it as the style says and then sets its text.
    QWidget* (*create)(HWND hwnd, const DialogControl& control, QWidget* parent);
    // The text the widget holds; null when it is the text last set.
    std::string (*text)(HWND hwnd);
    // Shows a new text; null when the class only keeps it.
    void (*setText)(HWND hwnd, const std::string& text);
    // The class's own messages, after the text messages every class answers; null when none.
    LRESULT (*proc)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool wantsArrows;  // the arrow keys stay in the control instead of moving through its group
    bool takesLabel;   // its text is its value, so it is named after the label before it
    // The widget class that gets an accessible interface of its own, and what makes it; null for none.
    const QMetaObject* accessibleClass;
    QAccessibleInterface* (*accessible)(QObject* widget);
};

// Adds a class; a later one of the same name takes its place. Not owned: it must outlive its controls.
void registerControlClass(const ControlClass& controlClass);
// The class of that name, or null. The built-in classes are registered before the first look-up.
const ControlClass* findControlClass(std::string_view name);
// The accessible interface for a widget of one of the classes' accessible classes, or null.
QAccessibleInterface* accessibleControl(const QString& qtClassName, QObject* object);

bool isClass(HWND hwnd, const ControlClass& controlClass);

// Runs a change the framework makes to a control without the notifications a user's change sends.
template <typename F>
void quietly(HWND hwnd, F&& change)
{
    const bool before = hwnd->notifying;
    hwnd->notifying = false;
    change();
    hwnd->notifying = before;
}

// The built-in classes.
extern const ControlClass kStaticClass;
extern const ControlClass kButtonClass;
extern const ControlClass kEditClass;
extern const ControlClass kListBoxClass;
extern const ControlClass kIpAddressClass;

}  // namespace platform::ui

