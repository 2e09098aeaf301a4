// Helpers for dialog tests on the Win32 face: recording seams, the message pump with the dialog
// manager, keys as the keyboard delivers them, and actions from inside a modal loop.
#pragma once

#include "platform/ui/afx.h"
#include "tests/support/ui/key_outcome.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qntest {

// Records every box instead of showing it and answers at once; installs itself, restores on destruction.
class RecordingPresenter : public platform::ui::MessageBoxPresenter {
public:
    struct Box {
        HWND owner;
        std::string caption, text;
        UINT type;
        UINT helpId;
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

// Handles every message waiting, the dialog manager's keys included, as a modeless dialog's loop does.
void pump();

// The key goes to the focused window through the queue, pressed and released, with Shift held
// when asked; the dialog manager sees it as it sees the keyboard's.
void pressKey(UINT vk, bool shift = false);
// Each character to whatever has the focus at that moment.
void typeText(const std::wstring& text);
// The identifier of the dialog's control that holds the focus (its field, for the address
// control), or 0 when none of the dialog's controls has it.
int focusedControlId(const CWnd& dlg);
std::string controlText(const CWnd& dlg, int id);

// Moves the focus as the dialog manager does for Tab (WM_NEXTDLGCTL), default button included.
void focusByDialogManager(const CWnd& dlg, int id);
// Plays a table's key.
void pressKey(Key key);
// Creates dlg as app's main window, plays sequence on it and reads back where it ended, then
// destroys it again; nothing when it could not be created.
std::optional<KeyOutcome> playOnMainDialog(CWinApp& app, CDialog& dlg, const KeySequenceTable& table,
                                           const KeySequence& sequence);

// Runs the action once from inside the next message loop (a modal dialog's or box's), then
// returns control to it.
void whenIdle(std::function<void()> action);

// The window the thread shows above owner: its enabled popup (a box or a dialog), or null.
HWND ownedPopup(HWND owner);

}  // namespace qntest
