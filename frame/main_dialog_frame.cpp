// The duties both main dialogs share: About entry, window icons, the minimized picture.
#include "frame/main_dialog_frame.h"

#include "frame/about_dlg.h"
#include "res/common/frame_resource.h"

CMainDialogFrame::CMainDialogFrame(UINT nIDTemplate, CWnd* pParentWnd)
    : CDialog(nIDTemplate, pParentWnd), m_hIcon(AfxLoadIcon(IDR_MAINFRAME))
{
}

void CMainDialogFrame::InitFrame()
{
    // Without a system menu or without the menu text there is no way to the About box.
    if (CMenu* pSysMenu = GetSystemMenu(FALSE)) {
        CString strAboutMenu;
        strAboutMenu.LoadString(IDS_ABOUTBOX);
        if (!strAboutMenu.IsEmpty()) {
            pSysMenu->AppendMenu(MF_SEPARATOR);
            pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu);
        }
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
}

void CMainDialogFrame::OnSysCommand(UINT nID, LPARAM lParam)
{
    // The platform keeps the four low bits of a system command for itself.
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else {
        CDialog::OnSysCommand(nID, lParam);
    }
}

void CMainDialogFrame::OnPaint()
{
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }

    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);

    const int cxIcon = GetSystemMetrics(SM_CXICON);
    const int cyIcon = GetSystemMetrics(SM_CYICON);
    RECT rect;
    GetClientRect(&rect);
    // Signed on purpose: a client narrower than the icon gives a negative offset.
    const int x = (int(rect.right - rect.left) - cxIcon + 1) / 2;
    const int y = (int(rect.bottom - rect.top) - cyIcon + 1) / 2;

    dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CMainDialogFrame::OnQueryDragIcon()
{
    return static_cast<HCURSOR>(m_hIcon);
}
