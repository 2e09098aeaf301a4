// Helpers for dialog tests: a recording message-box presenter, paint recorder, widget lookup, dialog
// units, screenshots and the leftover-window check.
#pragma once

#include "platform/ui/afx.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <Qt>

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace qntest {

// Records every box instead of showing it and answers at once; installs itself, restores on destruction.
class RecordingPresenter : public platform::ui::MessageBoxPresenter {
public:
    struct Box {
        HWND owner;
        std::string caption, text;
        UINT type;
        UINT helpId;
        bool ownerDisabled;  // the owner's top-level window was disabled while the box was up
    };
    RecordingPresenter();
    ~RecordingPresenter() override;
    RecordingPresenter(const RecordingPresenter&) = delete;
    RecordingPresenter& operator=(const RecordingPresenter&) = delete;

    std::vector<Box> boxes;
    int answer = IDOK;
    std::function<void(const Box&)> onShow;  // runs while the box is "up"

    std::vector<std::string> texts() const;
    int show(const platform::ui::MessageBoxRequest& request) override;
};

// Records every paint operation; installs itself, stops on destruction.
class RecordingPaint : public platform::ui::PaintRecorder {
public:
    RecordingPaint();
    ~RecordingPaint() override;
    RecordingPaint(const RecordingPaint&) = delete;
    RecordingPaint& operator=(const RecordingPaint&) = delete;

    std::vector<platform::ui::PaintOp> ops;
    void record(const platform::ui::PaintOp& op) override;
};

QWidget* widgetOf(const CWnd& wnd);
QWidget* widgetOf(HWND hwnd);
QWidget* control(const CWnd& dlg, int id);  // the control's widget, found by its identifier

// Dialog units to pixels for expected geometry: value * base / unitsPerBase, to the nearest pixel,
// halves away from zero (as the platform's MulDiv). Pinned by a table of fixed numbers.
int dialogUnitsToPixels(int value, int base, int unitsPerBase);
// A template rectangle (x, y, cx, cy in dialog units) in pixels for the base units given.
QRect dialogRectToPixels(const QRect& units, int baseX, int baseY);

// Screenshots, for a person to look at: into the folder that QN_SCREENSHOT_DIR names, else into a
// folder of this process's own that is removed when it ends. Returns the file's path, empty when
// the window has no widget or the file cannot be written. Characters other than letters, digits,
// '-' and '_' in the name become '-'.
QString saveScreenshot(const CWnd& wnd, const QString& name);

// Keys go to the dialog's focus widget, as the keyboard would deliver them.
void pressKey(const CWnd& dlg, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Types each character into whatever has the focus at that moment (fields move the focus on).
void typeText(const CWnd& dlg, const QString& text);
int focusedControlId(const CWnd& dlg);  // 0 when no control of the dialog has the focus (key_outcome.h)

// Pins what dialog geometry and texts depend on: the C locale and DejaVu Sans as the desktop font.
void pinFontAndLocale();

// Names of the top-level widgets still alive, visible or not, after pending deletions ran; each is
// hidden so that the next test starts without it. Empty when none is left.
QStringList leftoverTopLevels();

}  // namespace qntest

// For every QTest class's cleanup(): fails the test when a top-level window is left over.
#define QN_VERIFY_NO_LEFTOVER_WINDOWS()                                                       \
    do {                                                                                      \
        const QStringList leftover = qntest::leftoverTopLevels();                            \
        QVERIFY2(leftover.isEmpty(), qPrintable("windows left over: " + leftover.join(", "))); \
    } while (false)
