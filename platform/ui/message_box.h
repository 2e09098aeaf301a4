// Message boxes, and the presenter behind them that tests replace with a recorder.
#pragma once

#include "platform/ui/winuser.h"

#include <string>

int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = UINT(-1));

namespace platform::ui {

struct MessageBoxRequest {
    HWND owner;  // null before a main window exists
    std::string caption;
    std::string text;
    UINT type;  // with the icon bits the framework adds
    UINT helpId;
};

// Shows one box and returns the button pressed. The framework disables the owner's
// top-level window around the call.
class MessageBoxPresenter {
public:
    virtual ~MessageBoxPresenter() = default;
    virtual int show(const MessageBoxRequest& request) = 0;
};

// Null restores the real, modal Qt box. Not owned.
void setMessageBoxPresenter(MessageBoxPresenter* presenter);

}  // namespace platform::ui
