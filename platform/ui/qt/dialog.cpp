// CDialog on Qt: building from the template and the modal run.
#include "platform/ui/dialog.h"

#include "platform/ui/face.h"
#include "platform/ui/qt/qt_window.h"
#include "platform/ui/winapp.h"

#include <QApplication>
#include <QGuiApplication>
#include <QEventLoop>
#include <QWindow>

#include <unordered_set>

using namespace platform::ui;

namespace {

std::unordered_set<const CDialog*> g_ended;  // dialogs whose EndDialog ran since they were built

}  // namespace

CDialog::~CDialog()
{
    g_ended.erase(this);
    if (m_hWnd && isDialogWindow(m_hWnd))
        destroyWindow(m_hWnd);
    m_hWnd = nullptr;
}

namespace {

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
    if (focusGiven)
        focusFirstTabStop(hwnd);
    // A dialog that OnInitDialog left hidden and unmoved is placed by the framework.
    if (!hwnd->widget->isVisible() && !hwnd->widget->testAttribute(Qt::WA_Moved)) {
        centreDialog(hwnd, *tpl, owner);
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
        hwnd->placeOnShow = false;
        centreDialog(hwnd, *hwnd->dialogTemplate, owner);
    }
    if (owner && owner->widget && w->windowHandle() && owner->widget->windowHandle())
        w->windowHandle()->setTransientParent(owner->widget->windowHandle());
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        w->raise();  // the offscreen platform has no stacking order
    w->activateWindow();
}

}  // namespace

INT_PTR CDialog::DoModal()
{
    m_nModalResult = -1;
    HWND owner = ownerFor(this, m_pParentWnd);
    ModalDisable ownerDisabled(owner);
    const auto reenableOwner = [&] { ownerDisabled.release(); };

    bool focusGiven = false;
    g_ended.erase(this);
    if (!buildAndInit(this, m_nIDTemplate, owner, focusGiven)) {
        reenableOwner();
        return -1;
    }
    HWND hwnd = m_hWnd;
    if (hwnd && !g_ended.count(this)) {
        pushModal(hwnd);
        showDialog(hwnd, owner);
        QEventLoop loop;
        hwnd->modalLoop = &loop;
        loop.exec(QEventLoop::DialogExec);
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
    if (!g_ended.count(this))
        showDialog(m_hWnd, owner);
    return TRUE;
}

void CDialog::EndDialog(int nResult)
{
    m_nModalResult = nResult;
    g_ended.insert(this);
    if (!m_hWnd)
        return;
    if (m_hWnd->widget)
        m_hWnd->widget->hide();
    if (m_hWnd->modalLoop)
        m_hWnd->modalLoop->exit(0);
}

std::string platform::ui::face::controlText(HWND hwnd)
{
    return windowText(hwnd);
}

void platform::ui::face::setControlText(HWND hwnd, const char* utf8)
{
    setWindowText(hwnd, utf8);
}
