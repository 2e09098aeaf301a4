// CDialog's data exchange, initialization, OK and Cancel, the same on both faces; each face builds
// and runs the dialog itself.
#include "platform/ui/dialog.h"

#include "platform/ui/face.h"
#include "platform/ui/message_box.h"

namespace {

// Moves values between a dialog's controls and its members. UpdateData runs the DoDataExchange
// override, whose DDX calls find their controls through controlOf. When a control cannot be found
// or attached, a message box appears and Fail throws ExchangeFailed, which UpdateData catches and
// returns as FALSE. OnInitDialog loads the controls this way, and OnOK saves from them before it
// ends the dialog.
struct ExchangeFailed {};

HWND controlOf(CDataExchange* pDX, int nIDC)
{
    CWnd* control = pDX->m_pDlgWnd ? pDX->m_pDlgWnd->GetDlgItem(nIDC) : nullptr;
    if (!control || !control->m_hWnd) {
        AfxMessageBox("Internal application error.");
        pDX->Fail();
    }
    return control->m_hWnd;
}

}  // namespace

void CDataExchange::Fail()
{
    throw ExchangeFailed{};
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND control = controlOf(pDX, nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = CString(platform::ui::face::controlText(control));
    } else if (platform::ui::face::controlText(control) != value.str()) {
        platform::ui::face::setControlText(control, value.GetString());
    }
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    // Every UpdateData comes through here again, so a wrapper attached earlier must return before
    // the lookup.
    if (rControl.m_hWnd)
        return;
    HWND control = controlOf(pDX, nIDC);
    if (!rControl.Attach(control)) {
        AfxMessageBox("Internal application error.");
        pDX->Fail();
    }
}

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate), m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd)
{
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    if (!m_hWnd)
        return FALSE;
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const ExchangeFailed&) {
        return FALSE;
    }
    return TRUE;
}

BOOL CDialog::OnInitDialog()
{
    if (!UpdateData(FALSE)) {
        // DoModal then skips its loop and returns this -1.
        EndDialog(-1);
        return FALSE;
    }
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK()
{
    // A failed save leaves the dialog open with the user's input.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}
