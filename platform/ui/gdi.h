// Painting: device contexts, icons, and a recorder that tests read back.
#pragma once

#include "platform/ui/winuser.h"

#include <vector>

class CWnd;

class CDC {
public:
    HDC m_hDC = nullptr;
    HDC GetSafeHdc() const { return m_hDC; }
    BOOL DrawIcon(int x, int y, HICON hIcon);
};

class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* pWnd);  // BeginPaint
    ~CPaintDC();                    // EndPaint
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

private:
    CWnd* m_pWnd;
};

#if !defined(_WIN32)
BOOL DrawIcon(HDC hDC, int x, int y, HICON hIcon);  // the system declares its own
#endif
// Icon of the current resource module by ordinal; shared, never destroyed. Null when missing.
HICON AfxLoadIcon(UINT nIDResource);

namespace platform::ui {

struct PaintOp {
    enum class Kind { BeginPaint, EraseIconBackground, DrawIcon, EndPaint };
    Kind kind;
    HWND hwnd;
    HDC hdc;
    int x = 0, y = 0;
    HICON icon = nullptr;
};

// While set, every paint operation is also recorded here. Null stops. Not owned.
class PaintRecorder {
public:
    virtual ~PaintRecorder() = default;
    virtual void record(const PaintOp& op) = 0;
};
void setPaintRecorder(PaintRecorder* recorder);

}  // namespace platform::ui
