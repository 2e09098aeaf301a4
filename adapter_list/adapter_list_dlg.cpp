// Nembrin's main dialog: template, data exchange, start-up and end.
#include "adapter_list/adapter_list_dlg.h"

#include "res/nembrin/nembrin_resource.h"

BEGIN_MESSAGE_MAP(CAdapterListDlg, CMainDialogFrame)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
END_MESSAGE_MAP()

CAdapterListDlg::CAdapterListDlg(CWnd* pParent) : CMainDialogFrame(IDD_MAIN_DIALOG, pParent) {}

void CAdapterListDlg::DoDataExchange(CDataExchange* pDX)
{
    CMainDialogFrame::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ADAPTER_LIST, m_lstAdapters);
}

BOOL CAdapterListDlg::OnInitDialog()
{
    // The base attaches m_lstAdapters, which the list needs before lines can go in.
    (void)CMainDialogFrame::OnInitDialog();
    InitFrame();
    (void)ListAdapterMacs();
    return TRUE;
}
