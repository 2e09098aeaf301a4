// Painting on Win32: paint contexts over BeginPaint and EndPaint, icons made from our resources'
// images, and the recorder that tests read back.
#include "platform/ui/gdi.h"

#include "platform/ui/resources.h"
#include "platform/ui/win32/win32_window.h"
#include "platform/ui/wnd.h"

#include <map>
#include <unordered_map>

namespace platform::ui {

namespace {
PaintRecorder* g_recorder = nullptr;
}

void setPaintRecorder(PaintRecorder* recorder)
{
    g_recorder = recorder;
}

namespace win32 {
void recordPaint(const PaintOp& op)
{
    if (g_recorder)
        g_recorder->record(op);
}
}  // namespace win32

}  // namespace platform::ui

using namespace platform::ui;

namespace {

std::unordered_map<HDC, PAINTSTRUCT> g_paints;  // open paint contexts

HICON iconFromImage(const IconImage& image)
{
    // The images are PNG files, which the system takes as icon resources of their own.
    auto* bits = const_cast<PBYTE>(reinterpret_cast<const BYTE*>(image.png.data()));
    return CreateIconFromResourceEx(bits, DWORD(image.png.size()), TRUE, 0x00030000, image.width, image.height,
                                    LR_DEFAULTCOLOR);
}

}  // namespace

HICON AfxLoadIcon(UINT nIDResource)
{
    const IconResource* resource = AfxFindIcon(nIDResource);
    if (!resource)
        return nullptr;
    // Icons are shared and live as long as the process, as the system's shared icons do.
    static auto* cache = new std::map<const IconResource*, HICON>;
    HICON& icon = (*cache)[resource];
    if (icon)
        return icon;
    const int cx = GetSystemMetrics(SM_CXICON);
    const IconImage* best = nullptr;
    for (const IconImage& image : resource->images)
        if (!best || std::abs(image.width - cx) < std::abs(best->width - cx))
            best = &image;
    if (best)
        icon = iconFromImage(*best);
    if (!icon)
        icon = LoadIconW(platform::ui::win32::instance(), MAKEINTRESOURCEW(nIDResource));
    return icon;
}

BOOL CDC::DrawIcon(int x, int y, HICON hIcon)
{
    if (!m_hDC || !hIcon)
        return FALSE;
    win32::recordPaint({PaintOp::Kind::DrawIcon, WindowFromDC(m_hDC), m_hDC, x, y, hIcon});
    return ::DrawIcon(m_hDC, x, y, hIcon);
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_pWnd(pWnd)
{
    HWND hwnd = pWnd ? pWnd->m_hWnd : nullptr;
    PAINTSTRUCT paint{};
    m_hDC = hwnd ? BeginPaint(hwnd, &paint) : nullptr;
    if (m_hDC)
        g_paints[m_hDC] = paint;
    win32::recordPaint({PaintOp::Kind::BeginPaint, hwnd, m_hDC});
}

CPaintDC::~CPaintDC()
{
    HWND hwnd = m_pWnd ? m_pWnd->m_hWnd : nullptr;
    win32::recordPaint({PaintOp::Kind::EndPaint, hwnd, m_hDC});
    if (const auto at = g_paints.find(m_hDC); at != g_paints.end()) {
        EndPaint(hwnd, &at->second);
        g_paints.erase(at);
    }
}
