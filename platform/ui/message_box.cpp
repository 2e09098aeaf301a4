// AfxMessageBox: the icon a box gets when it asks for none, its caption and owner, and the
// presenter that shows it (a test's, or the face's real box).
#include "platform/ui/message_box.h"

#include "platform/ui/cstring.h"
#include "platform/ui/face.h"
#include "platform/ui/winapp.h"

namespace platform::ui {

namespace {

MessageBoxPresenter* g_presenter = nullptr;

// A box of the usual buttons without an icon of its own gets the exclamation mark.
UINT withDefaultIcon(UINT type)
{
    if ((type & MB_ICONMASK) != 0)
        return type;
    switch (type & MB_TYPEMASK) {
    case MB_OK:
    case MB_OKCANCEL:
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return type | MB_ICONEXCLAMATION;
    default:
        return type;
    }
}

std::string captionForBoxes()
{
    CWinApp* app = AfxGetApp();
    if (app && !app->m_strTitle.IsEmpty())
        return app->m_strTitle.str();
    return face::exeBaseName();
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
    const MessageBoxRequest request{face::messageBoxOwner(), captionForBoxes(), lpszText ? lpszText : "",
                                    withDefaultIcon(nType), nIDHelp};
    return face::showMessageBox(g_presenter ? *g_presenter : face::systemMessageBoxes(), request);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    CString text;
    text.LoadString(nIDPrompt);
    // UINT(-1), the default, stands for no help id given, and the prompt's own id is used; an
    // explicit 0 is passed on as 0.
    return AfxMessageBox(text.GetString(), nType, nIDHelp == UINT(-1) ? nIDPrompt : nIDHelp);
}
