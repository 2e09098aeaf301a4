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
namespace face = platform::ui::face;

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

// Builds the window, runs OnInitDialog, gives first focus and places it; false when it cannot be built.
bool buildAndInit(CDialog* dialog, const DialogTemplate& tpl, HWND owner, bool& focusGiven)
{
    if (!QApplication::instance())
        return false;
    HWND hwnd = createDialogWindow(tpl, dialog, owner);
    focusGiven = dialog->OnInitDialog() != FALSE;
    if (!dialog->m_hWnd)
        return true;  // destroyed during initialization
    if (focusGiven)
        focusFirstTabStop(hwnd);
    // A dialog that OnInitDialog left hidden and unmoved is placed by the framework.
    if (!hwnd->widget->isVisible() && !hwnd->widget->testAttribute(Qt::WA_Moved)) {
        centreDialog(hwnd, tpl, owner);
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

INT_PTR face::runModal(CDialog& dialog, const DialogTemplate& tpl, HWND owner)
{
    ModalDisable ownerDisabled(owner);
    bool focusGiven = false;
    g_ended.erase(&dialog);
    if (!buildAndInit(&dialog, tpl, owner, focusGiven))
        return -1;
    HWND hwnd = dialog.m_hWnd;
    if (hwnd && !g_ended.count(&dialog)) {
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
    ownerDisabled.release();
    if (dialog.m_hWnd && isDialogWindow(dialog.m_hWnd))
        destroyWindow(dialog.m_hWnd);
    dialog.m_hWnd = nullptr;
    g_ended.erase(&dialog);
    return dialog.ModalResult();
}

bool face::createDialog(CDialog& dialog, const DialogTemplate& tpl, HWND owner)
{
    g_ended.erase(&dialog);
    bool focusGiven = false;
    if (!buildAndInit(&dialog, tpl, owner, focusGiven) || !dialog.m_hWnd)
        return false;
    if (!g_ended.count(&dialog))
        showDialog(dialog.m_hWnd, owner);
    return true;
}

HWND face::topLevelOf(HWND hwnd)
{
    return platform::ui::topLevelOf(hwnd);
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

std::string face::controlText(HWND hwnd)
{
    return windowText(hwnd);
}

void face::setControlText(HWND hwnd, const char* utf8)
{
    setWindowText(hwnd, utf8);
}
