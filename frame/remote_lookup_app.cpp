// Quistral's start: socket layer, then the main dialog, run modally until it ends the program.
#include "frame/remote_lookup_app.h"

#include "platform/net/winsock.h"
#include "remote_lookup/remote_lookup_dlg.h"
#include "res/common/frame_resource.h"

CRemoteLookupApp::CRemoteLookupApp() = default;

BEGIN_MESSAGE_MAP(CRemoteLookupApp, CWinApp)
    ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

BOOL CRemoteLookupApp::InitInstance()
{
    if (!AfxSocketInit()) {
        AfxMessageBox(IDP_SOCKETS_INIT_FAILED, MB_OK, IDP_SOCKETS_INIT_FAILED);
        return FALSE;
    }

    AfxEnableControlContainer();
    Enable3dControlsStatic();

    CRemoteLookupDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    // The dialog object dies with this frame; no pointer to it may outlive it.
    m_pMainWnd = nullptr;

    // FALSE: the dialog was the whole program, so the framework skips its message loop.
    return FALSE;
}
