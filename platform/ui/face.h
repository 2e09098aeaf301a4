// What each face gives the framework sources that both faces share (data_exchange.cpp,
// wnd_messages.cpp, winapp_common.cpp).
#pragma once

#include "platform/windef.h"

#include <string>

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

}  // namespace platform::ui::face
