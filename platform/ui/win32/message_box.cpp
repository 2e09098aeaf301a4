// AfxMessageBox on Win32: caption, icon and owner as the framework chooses them, shown by the
// system's own box unless a test put a presenter in.
#include "platform/ui/message_box.h"

#include "platform/ui/cstring.h"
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

MessageBoxPresenter* g_presenter = nullptr;

MessageBoxPresenter& presenter()
{
    static SystemMessageBoxPresenter real;
    return g_presenter ? *g_presenter : real;
}

std::string captionForBoxes()
{
    CWinApp* app = AfxGetApp();
    if (app && !app->m_strTitle.IsEmpty())
        return app->m_strTitle.str();
    return win32::exeBaseName();
}

HWND ownerForBoxes()
{
    CWnd* main = AfxGetMainWnd();
    if (!main || !main->m_hWnd || !IsWindow(main->m_hWnd))
        return nullptr;
    // The main window's last active popup: an About box that is up owns the box, not the main dialog.
    return GetLastActivePopup(GetAncestor(main->m_hWnd, GA_ROOT));
}

}  // namespace

void setMessageBoxPresenter(MessageBoxPresenter* p)
{
    g_presenter = p;
}

}  // namespace platform::ui

using namespace platform::ui;

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp)
{
    if ((nType & MB_ICONMASK) == 0) {
        switch (nType & MB_TYPEMASK) {
        case MB_OK:
        case MB_OKCANCEL:
        case MB_YESNO:
        case MB_YESNOCANCEL:
            nType |= MB_ICONEXCLAMATION;
            break;
        default:
            break;
        }
    }
    const MessageBoxRequest request{ownerForBoxes(), captionForBoxes(), lpszText ? lpszText : "", nType, nIDHelp};
    return presenter().show(request);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    CString text;
    text.LoadString(nIDPrompt);
    return AfxMessageBox(text.GetString(), nType, nIDHelp == UINT(-1) ? nIDPrompt : nIDHelp);
}
