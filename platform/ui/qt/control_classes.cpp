// The registry of control classes, with the built-in ones in it from the start.
#include "platform/ui/qt/control_class.h"

#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <cctype>
#include <vector>

namespace platform::ui {

namespace {

// Maps window class names to their ControlClass records, and widget class names to the function
// that makes their accessible interface. The look-ups walk one shared list of pointers that starts
// with the built-in classes, and registration changes that same list.
bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::vector<const ControlClass*>& registry()
{
    // Built on first use, so a class can be registered at any time without a set-up call.
    static std::vector<const ControlClass*> classes{&kStaticClass, &kButtonClass, &kEditClass, &kListBoxClass,
                                                    &kIpAddressClass};
    return classes;
}

}  // namespace

void registerControlClass(const ControlClass& controlClass)
{
    auto& classes = registry();
    // Dropping the old entry first leaves one entry per name, so the look-up needs no rule for
    // duplicates.
    std::erase_if(classes, [&](const ControlClass* c) { return sameName(c->name, controlClass.name); });
    classes.push_back(&controlClass);
}

const ControlClass* findControlClass(std::string_view name)
{
    for (const ControlClass* c : registry())
        if (sameName(c->name, name))
            return c;
    return nullptr;
}

QAccessibleInterface* accessibleControl(const QString& qtClassName, QObject* object)
{
    for (const ControlClass* c : registry())
        if (c->accessible && c->accessibleClass && qtClassName == QLatin1String(c->accessibleClass->className()))
            return c->accessible(object);
    return nullptr;
}

bool isClass(HWND hwnd, const ControlClass& controlClass)
{
    // Compares identity, not names: a control made from a replacement registered as WC_BUTTON is
    // not of kButtonClass, and isPushButton is false for it.
    return hwnd && hwnd->controlClass == &controlClass;
}

}  // namespace platform::ui
