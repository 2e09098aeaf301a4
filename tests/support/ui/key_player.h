// Plays the shared key sequences on the Qt face and reads back the state they end in.
#pragma once

#include "platform/ui/afx.h"
#include "tests/support/ui/key_sequences.h"

namespace qntest {

void pressKey(const CWnd& dlg, Key key);

struct KeyOutcome {
    int focused, checked, enabled, result;
};
KeyOutcome keyOutcome(const CDialog& dlg, const KeySequenceTable& table);

}  // namespace qntest
