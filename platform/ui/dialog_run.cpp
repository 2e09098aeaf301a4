// CDialog's Create and DoModal, the same on both faces: which template, which owner, what the
// caller gets back. Each face builds the window and runs it.
#include "platform/ui/dialog.h"

#include "platform/ui/face.h"
#include "platform/ui/resources.h"
#include "platform/ui/winapp.h"

namespace face = platform::ui::face;

namespace {

// The parent's top-level window, else the main window's (unless this dialog is the main window).
HWND ownerFor(CDialog* dialog, CWnd* parent)
{
    if (parent && parent->m_hWnd)
        return face::topLevelOf(parent->m_hWnd);
    CWnd* main = AfxGetMainWnd();
    if (main && main != dialog && main->m_hWnd)
        return face::topLevelOf(main->m_hWnd);
    return nullptr;
}

}  // namespace

INT_PTR CDialog::DoModal()
{
    m_nModalResult = -1;
    const DialogTemplate* tpl = AfxFindDialogTemplate(m_nIDTemplate);
    if (!tpl)
        return -1;
    const INT_PTR result = face::runModal(*this, *tpl, ownerFor(this, m_pParentWnd));
    if (result != -1)
        m_nModalResult = int(result);
    return result;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    if (m_hWnd)
        return FALSE;
    if (nIDTemplate)
        m_nIDTemplate = nIDTemplate;
    if (pParentWnd)
        m_pParentWnd = pParentWnd;
    m_nModalResult = -1;
    const DialogTemplate* tpl = AfxFindDialogTemplate(m_nIDTemplate);
    if (!tpl)
        return FALSE;
    return face::createDialog(*this, *tpl, ownerFor(this, m_pParentWnd)) ? TRUE : FALSE;
}
