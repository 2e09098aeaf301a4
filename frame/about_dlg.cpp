// The About box: everything but its template is the framework's dialog behaviour.
#include "frame/about_dlg.h"

#include "res/common/frame_resource.h"

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX, nullptr) {}

// A map without entries leaves the macro's class alias unused.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-local-typedefs"
BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
END_MESSAGE_MAP()
#pragma GCC diagnostic pop
