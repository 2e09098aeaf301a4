// Plays the shared key sequences on the Qt face.
#include "tests/support/ui/key_player.h"

#include "tests/support/ui/ui_support.h"

namespace qntest {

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

KeyOutcome keyOutcome(const CDialog& dlg, const KeySequenceTable& table)
{
    KeyOutcome outcome{0, 0, 0, dlg.ModalResult()};
    if (outcome.result == -1)
        outcome.focused = focusedControlId(dlg);
    for (int id : table.radios)
        if (!outcome.checked && dlg.IsDlgButtonChecked(id) == BST_CHECKED)
            outcome.checked = id;
    for (int id : table.inputs)
        if (CWnd* input = dlg.GetDlgItem(id); !outcome.enabled && input && input->IsWindowEnabled())
            outcome.enabled = id;
    return outcome;
}

}  // namespace qntest
