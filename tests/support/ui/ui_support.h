// Helpers for dialog tests: a recording message-box presenter, paint recorder, widget lookup, screenshots.
#pragma once

#include "platform/ui/afx.h"

#include <QString>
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
bool renderToPng(const CWnd& wnd, const QString& path);

// Keys go to the dialog's focus widget, as the keyboard would deliver them.
void pressKey(const CWnd& dlg, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Types each character into whatever has the focus at that moment (fields move the focus on).
void typeText(const CWnd& dlg, const QString& text);
int focusedControlId(const CWnd& dlg);  // 0 when no control of the dialog has the focus

// Pins what dialog geometry and texts depend on: the C locale and DejaVu Sans as the desktop font.
void pinFontAndLocale();

// Names of the top-level widgets still alive (after pending deletions ran); empty when none is left.
QStringList leftoverTopLevels();

}  // namespace qntest

// For a QTest cleanup(): fails the test when a top-level window is left over.
#define QN_VERIFY_NO_LEFTOVER_WINDOWS()                                                       \
    do {                                                                                      \
        const QStringList leftover = qntest::leftoverTopLevels();                            \
        QVERIFY2(leftover.isEmpty(), qPrintable("windows left over: " + leftover.join(", "))); \
    } while (false)
