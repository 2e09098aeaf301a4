// Painting: device contexts over the QPainter of a paint event, icons from the resources, the recorder.
#include "platform/ui/gdi.h"

#include "platform/ui/qt/qt_window.h"

#include <QPainter>
#include <QPixmap>

#include <map>
#include <unordered_set>

namespace platform::ui {

namespace {
PaintRecorder* g_recorder = nullptr;
std::unordered_set<HDC> g_liveContexts;  // handles are checked before use, as the platform does
}

bool isLiveContext(HDC hdc)
{
    return hdc && g_liveContexts.count(hdc) != 0;
}

void setPaintRecorder(PaintRecorder* recorder)
{
    g_recorder = recorder;
}

void recordPaint(const PaintOp& op)
{
    if (g_recorder)
        g_recorder->record(op);
}

const QIcon& qtIcon(HICON icon)
{
    if (!icon->built && icon->resource) {
        for (const IconImage& image : icon->resource->images) {
            QPixmap pixmap;
            if (pixmap.loadFromData(image.png.data(), uint(image.png.size()), "PNG"))
                icon->icon.addPixmap(pixmap);
        }
        icon->built = true;
    }
    return icon->icon;
}

}  // namespace platform::ui

using namespace platform::ui;

HICON AfxLoadIcon(UINT nIDResource)
{
    const IconResource* resource = AfxFindIcon(nIDResource);
    if (!resource)
        return nullptr;
    // Icons are shared and live as long as the process; the cache is reachable to the end.
    static auto* cache = new std::map<const IconResource*, HICON__*>;
    HICON__*& icon = (*cache)[resource];
    if (!icon)
        icon = new HICON__{resource, QIcon(), false};
    return icon;
}

BOOL DrawIcon(HDC hDC, int x, int y, HICON hIcon)
{
    if (!isLiveContext(hDC) || !hIcon)
        return FALSE;
    recordPaint({PaintOp::Kind::DrawIcon, hDC->hwnd, hDC, x, y, hIcon});
    if (hDC->painter)
        hDC->painter->drawPixmap(x, y, qtIcon(hIcon).pixmap(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)));
    return TRUE;
}

BOOL CDC::DrawIcon(int x, int y, HICON hIcon)
{
    return ::DrawIcon(m_hDC, x, y, hIcon);
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_pWnd(pWnd)
{
    HWND hwnd = pWnd ? pWnd->m_hWnd : nullptr;
    m_hDC = new HDC__{hwnd, hwnd ? hwnd->painter : nullptr};
    g_liveContexts.insert(m_hDC);
    recordPaint({PaintOp::Kind::BeginPaint, hwnd, m_hDC});
}

CPaintDC::~CPaintDC()
{
    recordPaint({PaintOp::Kind::EndPaint, m_hDC->hwnd, m_hDC});
    g_liveContexts.erase(m_hDC);
    delete m_hDC;
}
