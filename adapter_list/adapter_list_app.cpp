// Nembrin's start-up: the main dialog runs modally, then the program ends without a message loop.
#include "adapter_list/adapter_list_app.h"

#include "adapter_list/adapter_list_dlg.h"

BEGIN_MESSAGE_MAP(CAdapterListApp, CWinApp)
    ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

CAdapterListApp::CAdapterListApp() = default;

BOOL CAdapterListApp::InitInstance()
{
    AfxEnableControlContainer();
    (void)Enable3dControlsStatic();

    CAdapterListDlg dlg;
    m_pMainWnd = &dlg;
    (void)dlg.DoModal();

    // The dialog is gone once this returns; the main window must not point at it.
    m_pMainWnd = nullptr;
    return FALSE;
}
