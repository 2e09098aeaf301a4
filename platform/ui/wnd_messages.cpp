// Message routing, the same on both faces: CCmdTarget's and CWnd's maps, commands passed on to
// the application, and the default handling of the message being handled.
#include "platform/ui/wnd.h"

#include "platform/ui/face.h"
#include "platform/ui/winapp.h"

#include <vector>

namespace {

// WindowProc pushes each message onto a global stack, then runs the handler the message map gives,
// or DefWindowProc when there is none. WM_COMMAND goes through OnCommand and OnCmdMsg instead.
// Default replays the top of the stack, so a handler can ask for default processing without
// passing its parameters along. The stack has no lock, so messages must be handled on one thread.
struct CurrentMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<CurrentMessage> g_messages;  // messages being handled, innermost last

struct MessageScope {
    MessageScope(HWND h, UINT m, WPARAM w, LPARAM l) { g_messages.push_back({h, m, w, l}); }
    // Runs on every return path of WindowProc, so after a nested message the outer one is on top
    // again.
    ~MessageScope() { g_messages.pop_back(); }
};

}  // namespace

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode)
{
    const AFX_MSGMAP_ENTRY* entry = AfxFindMessageEntry(GetMessageMap(), WM_COMMAND, UINT(nCode), nID);
    if (!entry)
        return FALSE;
    entry->pfn(this, 0, 0);
    return TRUE;
}

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    MessageScope scope(m_hWnd, message, wParam, lParam);
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam))
            return 0;
        return DefWindowProc(message, wParam, lParam);
    }
    if (const AFX_MSGMAP_ENTRY* entry = AfxFindMessageEntry(GetMessageMap(), message, 0, 0))
        return entry->pfn(this, wParam, lParam);
    return DefWindowProc(message, wParam, lParam);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM)
{
    const UINT nID = LOWORD(DWORD(wParam));
    // A wParam of 0x00010005 gives ID 5 and code 1; such a notification stays with the window,
    // since only code 0 is passed on to the application.
    const int nCode = HIWORD(DWORD(wParam));
    if (OnCmdMsg(nID, nCode))
        return TRUE;
    // Commands the window leaves alone go on to the application, as ID_HELP does.
    if (m_hWnd && platform::ui::face::isDialog(m_hWnd) && nCode == 0) {
        if (CWinApp* app = AfxGetApp())
            return app->OnCmdMsg(nID, nCode);
    }
    return FALSE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return m_hWnd ? platform::ui::face::defaultProc(m_hWnd, message, wParam, lParam) : 0;
}

LRESULT CWnd::Default()
{
    // Outside WindowProc, or while another window's message is innermost, there is nothing of this
    // window's to replay.
    if (g_messages.empty() || g_messages.back().hwnd != m_hWnd)
        return 0;
    const CurrentMessage current = g_messages.back();
    return DefWindowProc(current.message, current.wParam, current.lParam);
}

void CWnd::OnSysCommand(UINT nID, LPARAM lParam)
{
    DefWindowProc(WM_SYSCOMMAND, nID, lParam);
}

void CWnd::OnPaint()
{
    DefWindowProc(WM_PAINT, 0, 0);
}

HCURSOR CWnd::OnQueryDragIcon()
{
    return reinterpret_cast<HCURSOR>(DefWindowProc(WM_QUERYDRAGICON, 0, 0));
}
