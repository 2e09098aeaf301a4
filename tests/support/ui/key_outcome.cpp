// Reading back a key sequence's outcome through the framework's own calls, on either face.
#include "tests/support/ui/key_outcome.h"

namespace qntest {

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
