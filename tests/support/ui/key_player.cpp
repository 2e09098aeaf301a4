// Plays the shared key sequences on the Qt face.
#include "tests/support/ui/key_player.h"

#include "tests/support/ui/ui_support.h"

#include <QTest>

namespace qntest {

// Turns the keys of a shared table into Qt key clicks and plays a whole sequence on a freshly
// created main dialog. A data-driven test first adds its rows, then plays the sequence its row
// points to. The outcome is read while the dialog still exists, because focus and checks go with
// its widgets.
void pressKey(const CWnd& dlg, Key key)
{
    switch (key) {
    case Key::Tab:
        return pressKey(dlg, Qt::Key_Tab);
    case Key::ShiftTab:
        return pressKey(dlg, Qt::Key_Tab, Qt::ShiftModifier);
    case Key::Left:
        return pressKey(dlg, Qt::Key_Left);
    case Key::Right:
        return pressKey(dlg, Qt::Key_Right);
    case Key::Up:
        return pressKey(dlg, Qt::Key_Up);
    case Key::Down:
        return pressKey(dlg, Qt::Key_Down);
    case Key::Enter:
        return pressKey(dlg, Qt::Key_Return);
    case Key::Escape:
        return pressKey(dlg, Qt::Key_Escape);
    case Key::Space:
        return pressKey(dlg, Qt::Key_Space);
    }
}

void addKeySequenceRows(const KeySequenceTable& table)
{
    QTest::addColumn<int>("index");
    // The column carries the position, so the test looks up table.sequences[index] itself.
    for (std::size_t i = 0; i < table.sequences.size(); ++i)
        QTest::addRow("%s", table.sequences[i].name) << int(i);
}

std::optional<KeyOutcome> playOnMainDialog(CWinApp& app, CDialog& dlg, const KeySequenceTable& table,
                                           const KeySequence& sequence)
{
    app.m_pMainWnd = &dlg;
    std::optional<KeyOutcome> outcome;
    if (dlg.Create()) {
        QWidget* w = widgetOf(dlg);
        w->activateWindow();
        // Qt gives widgets the keyboard focus in the active window only. On a timeout no key is
        // played and outcome stays empty.
        if (QTest::qWaitForWindowActive(w)) {
            for (Key key : sequence.keys)
                pressKey(dlg, key);
            outcome = keyOutcome(dlg, table);
        }
    }
    // Also reached after a failed activation; the handle test skips a dialog without a window.
    if (dlg.GetSafeHwnd())
        dlg.DestroyWindow();
    app.m_pMainWnd = nullptr;
    return outcome;
}

}  // namespace qntest
