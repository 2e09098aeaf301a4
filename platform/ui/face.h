// What each face gives the framework sources that both faces share: the window calls behind them.
#pragma once

#include "platform/windef.h"

#include <optional>
#include <string>

struct DialogTemplate;
class CDialog;

namespace platform::ui {
class MessageBoxPresenter;
struct MessageBoxRequest;
}

namespace platform::ui::face {

// A dialog box's own window, not one of its controls.
bool isDialog(HWND hwnd);
// The default handling of a message: the system's on Win32, the framework's on Qt.
LRESULT defaultProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// A control's text as UTF-8, and setting it.
std::string controlText(HWND hwnd);
void setControlText(HWND hwnd, const char* utf8);
// Where the running program's help file is looked for.
std::string helpFilePath();
// The running program's file name without its folder and extension.
std::string exeBaseName();

// Sends a message to a window; the text messages of the list box go through the two calls below.
LRESULT sendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// LB_ADDSTRING with a UTF-8 line: its index, or LB_ERR.
LRESULT addListLine(HWND list, const std::string& utf8);
// LB_GETTEXT as UTF-8; nothing when there is no such line.
std::optional<std::string> listLine(HWND list, int index);

// The top-level window a window belongs to (a dialog for its controls).
HWND topLevelOf(HWND hwnd);
// Builds a dialog from its template and shows it without a modal loop; false when it cannot.
bool createDialog(CDialog& dialog, const DialogTemplate& tpl, HWND owner);
// Builds a dialog from its template and runs it until EndDialog; its code, or -1.
INT_PTR runModal(CDialog& dialog, const DialogTemplate& tpl, HWND owner);

// The window a message box is owned by now (null before a main window exists).
HWND messageBoxOwner();
// The face's real, modal box.
MessageBoxPresenter& systemMessageBoxes();
// Shows a box through the presenter, with whatever the face does to its owner around it.
int showMessageBox(MessageBoxPresenter& presenter, const MessageBoxRequest& request);

}  // namespace platform::ui::face
