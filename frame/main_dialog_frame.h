// What both main dialogs carry: the About entry of the system menu, the window icons, and the
// picture of the minimized dialog.
#pragma once

#include "platform/ui/afx.h"

class CMainDialogFrame : public CDialog {
public:
    CMainDialogFrame(UINT nIDTemplate, CWnd* pParentWnd);  // loads m_hIcon (IDR_MAINFRAME)

protected:
    // Called from a main dialog's OnInitDialog right after CDialog::OnInitDialog.
    void InitFrame();

    // A derived message map lists these three first: ON_WM_SYSCOMMAND, ON_WM_PAINT, ON_WM_QUERYDRAGICON.
    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();

    HICON m_hIcon;
};
