// CDialog: building from the template, the modal run, initialization and data exchange.
#include "platform/ui/dialog.h"

#include "platform/ui/message_box.h"
#include "platform/ui/qt_window.h"
#include "platform/ui/winapp.h"

#include <QApplication>
#include <QGuiApplication>
#include <QEventLoop>
#include <QWindow>

#include <unordered_set>

using namespace platform::ui;

namespace {

// Builds dialogs from templates, runs them modally or modelessly, and moves data between controls
// and members. DoModal and Create share buildAndInit, which calls OnInitDialog and through it the
// first UpdateData(FALSE); showDialog follows unless the dialog has already ended. EndDialog
// stores the result, marks the dialog in g_ended and stops the modal loop if there is one. A
// failed exchange travels as an ExchangeFailed exception from Fail up to UpdateData, which turns
// it into FALSE.
struct ExchangeFailed {};

std::unordered_set<const CDialog*> g_ended;  // dialogs whose EndDialog ran since they were built

// Does not return when the control is missing: Fail throws, so the last line is reached only with
// a control in hand.
HWND controlOf(CDataExchange* pDX, int nIDC)
{
    CWnd* control = pDX->m_pDlgWnd ? pDX->m_pDlgWnd->GetDlgItem(nIDC) : nullptr;
    if (!control) {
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
        // Saving copies the control's text into the member; the other direction writes only when
        // the texts differ, so a control that already shows the value is left untouched.
        value = CString(windowText(control));
    } else if (windowText(control) != value.str()) {
        setWindowText(control, value.GetString());
    }
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    // The exchange runs on every UpdateData, so a wrapper bound by an earlier pass is left as it
    // is.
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

CDialog::~CDialog()
{
    // The set is keyed by address; a leftover entry would make a later dialog at the same address
    // look ended.
    g_ended.erase(this);
    if (m_hWnd && isDialogWindow(m_hWnd))
        destroyWindow(m_hWnd);
    m_hWnd = nullptr;
}

namespace {

// The given parent comes first, then the main window, unless that is this very dialog, which
// cannot own itself. Null means no owner.
HWND ownerFor(CDialog* dialog, CWnd* parent)
{
    if (parent && parent->m_hWnd)
        return topLevelOf(parent->m_hWnd);
    CWnd* main = AfxGetMainWnd();
    if (main && main != dialog && main->m_hWnd)
        return topLevelOf(main->m_hWnd);
    return nullptr;
}

// Builds the window, runs OnInitDialog, gives first focus and places it; false when it cannot be built.
bool buildAndInit(CDialog* dialog, UINT nIDTemplate, HWND owner, bool& focusGiven)
{
    const DialogTemplate* tpl = AfxFindDialogTemplate(nIDTemplate);
    if (!tpl || !QApplication::instance())
        return false;
    HWND hwnd = createDialogWindow(*tpl, dialog, owner);
    focusGiven = dialog->OnInitDialog() != FALSE;
    if (!dialog->m_hWnd)
        return true;  // destroyed during initialization
    // TRUE from OnInitDialog asks for the default focus; after FALSE the focus stays where the
    // dialog put it.
    if (focusGiven)
        focusFirstTabStop(hwnd);
    // A dialog that OnInitDialog left hidden and unmoved is placed by the framework.
    if (!hwnd->widget->isVisible() && !hwnd->widget->testAttribute(Qt::WA_Moved)) {
        centreDialog(hwnd, *tpl, owner);
        // Makes showDialog centre the window a second time, after show().
        hwnd->placeOnShow = true;
    }
    return true;
}

void showDialog(HWND hwnd, HWND owner)
{
    QWidget* w = hwnd->widget;
    if (!w)
        return;
    w->show();
    hwnd->style |= WS_VISIBLE;
    if (hwnd->placeOnShow && hwnd->dialogTemplate) {
        // Cleared so that a later show does not move the window again.
        hwnd->placeOnShow = false;
        centreDialog(hwnd, *hwnd->dialogTemplate, owner);
    }
    // A widget normally has no window handle until it is first shown, so this link has to come
    // after show().
    if (owner && owner->widget && w->windowHandle() && owner->widget->windowHandle())
        w->windowHandle()->setTransientParent(owner->widget->windowHandle());
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        w->raise();  // the offscreen platform has no stacking order
    w->activateWindow();
}

}  // namespace

INT_PTR CDialog::DoModal()
{
    // Stays -1 unless EndDialog runs, so a dialog that cannot be built, or whose window goes away
    // otherwise, returns -1.
    m_nModalResult = -1;
    HWND owner = ownerFor(this, m_pParentWnd);
    ModalDisable ownerDisabled(owner);
    const auto reenableOwner = [&] { ownerDisabled.release(); };

    bool focusGiven = false;
    // Removes the mark of an earlier run, which would make this one skip its loop.
    g_ended.erase(this);
    if (!buildAndInit(this, m_nIDTemplate, owner, focusGiven)) {
        reenableOwner();
        return -1;
    }
    HWND hwnd = m_hWnd;
    // A dialog ended inside OnInitDialog is neither shown nor run: its EndDialog found no loop to
    // stop, so one started now would wait for an exit that has already been asked for.
    if (hwnd && !g_ended.count(this)) {
        pushModal(hwnd);
        showDialog(hwnd, owner);
        QEventLoop loop;
        hwnd->modalLoop = &loop;
        loop.exec(QEventLoop::DialogExec);
        // The window may have been destroyed while the loop ran, so it is looked up before being
        // touched. The pointer has to be cleared because the loop is a local of this block.
        if (isDialogWindow(hwnd))
            hwnd->modalLoop = nullptr;
        popModal(hwnd);
    }
    // The owner comes back before this window goes, so activation returns to it.
    reenableOwner();
    if (m_hWnd && isDialogWindow(m_hWnd))
        destroyWindow(m_hWnd);
    m_hWnd = nullptr;
    g_ended.erase(this);
    return m_nModalResult;
}

// Returns as soon as the dialog is shown, without a loop of its own. A zero template or null
// parent keeps the one from the constructor, and a dialog that already has a window is refused.
BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    if (m_hWnd)
        return FALSE;
    if (nIDTemplate)
        m_nIDTemplate = nIDTemplate;
    if (pParentWnd)
        m_pParentWnd = pParentWnd;
    m_nModalResult = -1;
    g_ended.erase(this);
    HWND owner = ownerFor(this, m_pParentWnd);
    bool focusGiven = false;
    if (!buildAndInit(this, m_nIDTemplate, owner, focusGiven))
        return FALSE;
    if (!m_hWnd)
        return FALSE;
    // A dialog ended during initialization keeps its window but stays hidden, and the call still
    // returns TRUE.
    if (!g_ended.count(this))
        showDialog(m_hWnd, owner);
    return TRUE;
}

// Hides the window without destroying it; DoModal does that after its loop returns. The mark is
// set even without a loop, which is how an end during OnInitDialog is noticed.
void CDialog::EndDialog(int nResult)
{
    m_nModalResult = nResult;
    g_ended.insert(this);
    if (!m_hWnd)
        return;
    if (m_hWnd->widget)
        m_hWnd->widget->hide();
    // The loop's own code is not used, as the result travels in m_nModalResult.
    if (m_hWnd->modalLoop)
        m_hWnd->modalLoop->exit(0);
}

// TRUE moves control contents into members, FALSE the other way. Values exchanged before a failure
// are not rolled back, and other exceptions pass through.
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
        // Under DoModal a failed first exchange thus returns -1 without the dialog being shown.
        EndDialog(-1);
        return FALSE;
    }
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK()
{
    // A failed exchange keeps the dialog open, so the input can be corrected.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

// Ends without an exchange, so members keep the values they had.
void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}
