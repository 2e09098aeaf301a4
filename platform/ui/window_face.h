// What each face gives the message routing that both share (wnd_messages.cpp).
#pragma once

#include "platform/windef.h"

namespace platform::ui::face {

// A dialog box's own window, not one of its controls.
bool isDialog(HWND hwnd);
// The default handling of a message: the system's on Win32, the framework's on Qt.
LRESULT defaultProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace platform::ui::face
