// Menus: CMenu over our item lists, and the window's system menu shown as a QMenu.
#include "platform/ui/menu.h"

#include "platform/ui/qt/qt_window.h"

#include <QAction>
#include <QMenu>

namespace {

// Keeps a menu as a plain item list behind HMENU and builds a QMenu only when the system menu is
// opened. The CMenu calls and refreshSystemMenu read or change that list, by id or by position.
// createSystemMenu fills it and hangs it on the window, where refreshSystemMenu recomputes the
// grayed flags from the widget's state and the window's style. openSystemMenu refreshes first,
// then copies the items into a popup whose actions come back to the window as WM_SYSCOMMAND.
const MenuItem* findItem(HMENU menu, UINT nID, UINT nFlags)
{
    if (!menu)
        return nullptr;
    if (nFlags & MF_BYPOSITION)
        return nID < menu->items.size() ? &menu->items[nID] : nullptr;
    // Separators are stored with id 0, so an id search skips them; a search by position can return
    // one.
    for (const MenuItem& item : menu->items)
        if (!(item.flags & MF_SEPARATOR) && item.id == nID)
            return &item;
    return nullptr;
}

MenuItem* findItem(HMENU menu, UINT nID)
{
    // The menu is not const, so its items may be written through the result. The pointer goes into
    // the vector and may dangle after an AppendMenu.
    return const_cast<MenuItem*>(findItem(static_cast<HMENU__*>(menu), nID, MF_BYCOMMAND));
}

}  // namespace

CMenu* CMenu::FromHandle(HMENU hMenu)
{
    return hMenu ? &hMenu->wrapper : nullptr;
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
    if (!m_hMenu)
        return FALSE;
    const bool separator = nFlags & MF_SEPARATOR;
    m_hMenu->items.push_back({separator ? 0u : UINT(nIDNewItem), nFlags & ~MF_BYPOSITION,
                              separator || !lpszNewItem ? std::string() : std::string(lpszNewItem)});
    return TRUE;
}

UINT CMenu::GetMenuItemCount() const
{
    // UINT(-1) means no menu at all, where an empty menu gives 0.
    return m_hMenu ? UINT(m_hMenu->items.size()) : UINT(-1);
}

UINT CMenu::GetMenuItemID(int nPos) const
{
    if (!m_hMenu || nPos < 0 || std::size_t(nPos) >= m_hMenu->items.size())
        return UINT(-1);
    const MenuItem& item = m_hMenu->items[std::size_t(nPos)];
    return (item.flags & MF_SEPARATOR) ? 0 : item.id;
}

UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const
{
    const MenuItem* item = findItem(m_hMenu, nID, nFlags);
    return item ? (item->flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR)) : UINT(-1);
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const
{
    const MenuItem* item = findItem(m_hMenu, nIDItem, nFlags);
    rString = item ? item->text.c_str() : "";
    return rString.GetLength();
}

namespace platform::ui {

HMENU createSystemMenu(HWND hwnd)
{
    auto* menu = new HMENU__;
    // The wrapper must point back at its own menu, or the CMenu that FromHandle returns would find
    // no items.
    menu->wrapper.m_hMenu = menu;
    menu->items = {
        {SC_RESTORE, MF_STRING, "&Restore"},
        {SC_MOVE, MF_STRING, "&Move"},
        {SC_SIZE, MF_STRING, "&Size"},
        {SC_MINIMIZE, MF_STRING, "Mi&nimize"},
        {SC_MAXIMIZE, MF_STRING, "Ma&ximize"},
        {0, MF_SEPARATOR, ""},
        {SC_CLOSE, MF_STRING, "&Close\tAlt+F4"},
    };
    // Stored before the refresh, which finds the menu through the window. destroyWindow frees it.
    hwnd->systemMenu = menu;
    refreshSystemMenu(hwnd);
    return menu;
}

void destroyMenu(HMENU menu)
{
    delete menu;
}

void refreshSystemMenu(HWND hwnd)
{
    HMENU menu = hwnd->systemMenu;
    if (!menu)
        return;
    QWidget* w = hwnd->widget;
    const bool minimized = w && w->isMinimized();
    const bool maximized = w && w->isMaximized();
    const auto set = [&](UINT id, bool enabled) {
        // Enabling clears both flags, disabling sets only MF_GRAYED. A maximized window, for
        // example, gets Restore enabled and Move, Size and Maximize grayed.
        if (MenuItem* item = findItem(menu, id))
            item->flags = enabled ? (item->flags & ~(MF_GRAYED | MF_DISABLED)) : (item->flags | MF_GRAYED);
    };
    set(SC_RESTORE, minimized || maximized);
    set(SC_MOVE, !maximized);
    set(SC_SIZE, (hwnd->style & WS_THICKFRAME) && !minimized && !maximized);
    set(SC_MINIMIZE, (hwnd->style & WS_MINIMIZEBOX) && !minimized);
    set(SC_MAXIMIZE, (hwnd->style & WS_MAXIMIZEBOX) && !maximized);
    set(SC_CLOSE, true);
}

QWidget* openSystemMenu(HWND hwnd, const QPoint& globalPos)
{
    if (!hwnd->widget || !hwnd->systemMenu)
        return nullptr;
    refreshSystemMenu(hwnd);
    auto* menu = new QMenu(hwnd->widget);
    menu->setObjectName(QStringLiteral("sysmenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QWidget> window = hwnd->widget;
    for (const MenuItem& item : hwnd->systemMenu->items) {
        if (item.flags & MF_SEPARATOR) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromStdString(item.text));
        action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
        action->setData(item.id);
        const UINT id = item.id;
        QObject::connect(action, &QAction::triggered, menu, [menu, window, hwnd, id] {
            menu->close();
            // The window may have been destroyed while the menu was up, so hwnd is only compared
            // with the live widget's handle before it is used.
            if (window && hwndOf(window) == hwnd)
                sendMessage(hwnd, WM_SYSCOMMAND, id, 0);
        });
    }
    menu->popup(globalPos);
    return menu;
}

}  // namespace platform::ui
