// Plays the shared key sequences on the Qt face and reads back the state they end in.
#pragma once

#include "platform/ui/afx.h"
#include "tests/support/ui/key_outcome.h"

#include <optional>

namespace qntest {

void pressKey(const CWnd& dlg, Key key);

// A test's rows: an int column "index", one row per sequence of table, named after it.
void addKeySequenceRows(const KeySequenceTable& table);

// Creates dlg as app's main window, activates it, plays sequence on it and reads back where it
// ended, then destroys it again; nothing when it could not be created or activated.
std::optional<KeyOutcome> playOnMainDialog(CWinApp& app, CDialog& dlg, const KeySequenceTable& table,
                                           const KeySequence& sequence);

}  // namespace qntest
