// The state a table's key sequence ends in, read the same way on both faces.
#pragma once

#include "platform/ui/afx.h"
#include "tests/support/ui/key_sequences.h"

namespace qntest {

struct KeyOutcome {
    int focused, checked, enabled, result;
};
// The dialog's result; while it runs, the focused control, and the first checked radio and
// enabled input of the table's.
KeyOutcome keyOutcome(const CDialog& dlg, const KeySequenceTable& table);

// Each face's own: the identifier of the dialog's control that holds the focus, 0 for none.
int focusedControlId(const CWnd& dlg);

}  // namespace qntest
