// The key sequences on Quistral's dialog, for both faces.
#pragma once

#include "tests/support/ui/key_sequences.h"

namespace qntest {
const KeySequenceTable& quistralKeySequences();
}
