// What a screen reader learns of our controls: roles, names and states as the platform gives them.
#pragma once

#include "platform/windef.h"

#include <QString>

class QAccessibleInterface;
class QObject;

struct HWND__;
typedef HWND__* HWND;

namespace platform::ui {

// Our controls' accessible interfaces; installed once, before the first control is made.
void installAccessibleInterfaces();

// The interfaces of the static control and the radio button.
[[nodiscard]] QAccessibleInterface* accessibleStatic(QObject* control);
[[nodiscard]] QAccessibleInterface* accessibleRadio(QObject* radio);

// A control text as it is read out: "&&" is "&" and a single "&" marks the mnemonic and is dropped.
QString withoutMnemonicMarks(const QString& text);

// Names each edit, list box and IP address control of a dialog after the static text, radio
// button or check box just before it in template order, as the platform's accessibility layer
// labels controls that have no text of their own; again whenever that label's text changes.
void nameControlsByLabels(HWND dialog);
void renameLabelledControl(HWND label);

}  // namespace platform::ui
