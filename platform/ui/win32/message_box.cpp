// The message boxes on Win32: the system's own box, and the owner the framework gives it.
#include "platform/ui/message_box.h"

#include "platform/ui/face.h"
#include "platform/ui/win32/win32_window.h"
#include "platform/ui/winapp.h"

namespace platform::ui {

namespace {

// The system's box disables the owner itself while it is up and gives it back its activation.
class SystemMessageBoxPresenter : public MessageBoxPresenter {
public:
    int show(const MessageBoxRequest& request) override
    {
        const std::wstring text = win32::widen(request.text);
        const std::wstring caption = win32::widen(request.caption);
        return MessageBoxW(request.owner, text.c_str(), caption.c_str(), request.type);
    }
};

}  // namespace

HWND face::messageBoxOwner()
{
    CWnd* main = AfxGetMainWnd();
    if (!main || !main->m_hWnd || !IsWindow(main->m_hWnd))
        return nullptr;
    // The main window's last active popup: an About box that is up owns the box, not the main dialog.
    return GetLastActivePopup(GetAncestor(main->m_hWnd, GA_ROOT));
}

MessageBoxPresenter& face::systemMessageBoxes()
{
    static SystemMessageBoxPresenter real;
    return real;
}

// The system's box disables its owner itself; a test's presenter answers at once.
int face::showMessageBox(MessageBoxPresenter& presenter, const MessageBoxRequest& request)
{
    return presenter.show(request);
}

std::string face::exeBaseName()
{
    return win32::exeBaseName();
}

}  // namespace platform::ui
