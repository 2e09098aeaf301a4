// The key sequences on the tests' own template, for both faces.
#pragma once

#include "tests/support/ui/key_sequences.h"

namespace qntest {
const KeySequenceTable& testDialogKeySequences();
}
