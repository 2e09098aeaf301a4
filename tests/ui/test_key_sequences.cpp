// The key sequences on the tests' own template, with the state the system's dialog manager ends in.
#include "tests/ui/test_key_sequences.h"

#include "tests/ui/test_resources.h"

namespace qntest {

namespace {

using K = Key;
// Lists keystrokes to play on the test dialog together with the focus, checked radio, dialog
// result and handler calls expected afterwards. The rows depend on the order and the WS_TABSTOP
// and WS_GROUP styles of the controls in template 200, so a change there must be matched here.
// kOpen stands in the result column for a dialog that has not ended, the same -1 that
// ModalResult() gives in that state.
constexpr int kOpen = -1;
const int kRadios[] = {IDC_T_ONE, IDC_T_TWO, IDC_T_THREE};

// A starting focus of 0 leaves the dialog's initial focus, the name edit. The full round takes
// seven Tabs: address, result, Go, list, Other, Cancel and back to name. Arrow keys ignore tab
// stops and circle within a group; Go's group runs to the icon. Only radio One has a click
// handler, so moving to Two or Three lists no command.
const KeySequence kSequences[] = {
    {"Tab to the next stop", 0, {K::Tab}, IDC_T_ADDRESS, 0, 0, kOpen},
    {"Tab skips the disabled edit and the edit without a stop", IDC_T_RESULT, {K::Tab}, IDC_T_GO, 0, 0, kOpen},
    {"Shift+Tab wraps to the last stop", 0, {K::ShiftTab}, IDCANCEL, 0, 0, kOpen},
    {"Tab wraps to the first stop", IDCANCEL, {K::Tab}, IDC_T_NAME, 0, 0, kOpen},
    {"a round of Tab comes back", 0, {K::Tab, K::Tab, K::Tab, K::Tab, K::Tab, K::Tab, K::Tab}, IDC_T_NAME, 0, 0, kOpen},
    {"Tab then Shift+Tab comes back", IDC_T_ADDRESS, {K::Tab, K::ShiftTab}, IDC_T_ADDRESS, 0, 0, kOpen},
    {"Down moves to and checks the next radio", IDC_T_ONE, {K::Down}, IDC_T_TWO, IDC_T_TWO, 0, kOpen},
    {"Right moves on like Down", IDC_T_ONE, {K::Right, K::Right}, IDC_T_THREE, IDC_T_THREE, 0, kOpen},
    {"Down wraps inside the group", IDC_T_THREE, {K::Down}, IDC_T_ONE, IDC_T_ONE, 0, kOpen, {IDC_T_ONE}},
    {"Up wraps backward inside the group", IDC_T_ONE, {K::Up}, IDC_T_THREE, IDC_T_THREE, 0, kOpen},
    {"Left moves back like Up", IDC_T_THREE, {K::Left}, IDC_T_TWO, IDC_T_TWO, 0, kOpen},
    {"Space checks the focused radio", IDC_T_TWO, {K::Space}, IDC_T_TWO, IDC_T_TWO, 0, kOpen},
    {"arrows in an edit stay in the edit", IDC_T_NAME, {K::Down, K::Right}, IDC_T_NAME, 0, 0, kOpen},
    {"Right from a push button moves in its group", IDC_T_GO, {K::Right}, IDC_T_LIST, 0, 0, kOpen},
    {"Right from the last push button moves on to the icon static", IDCANCEL, {K::Right}, IDC_T_ICON, 0, 0, kOpen},
    {"Left from the first control of a group wraps to its last", IDC_T_GO, {K::Left}, IDC_T_ICON, 0, 0, kOpen},
    {"Left twice comes back to Cancel", IDC_T_GO, {K::Left, K::Left}, IDCANCEL, 0, 0, kOpen},
    {"Enter in an edit presses the default button and the dialog stays", 0, {K::Enter}, IDC_T_NAME, 0, 0, kOpen, {IDC_T_GO}},
    {"Enter on another push button presses that one", IDC_T_OTHER, {K::Enter}, IDC_T_OTHER, 0, 0, kOpen, {IDC_T_OTHER}},
    {"Enter on Cancel ends the dialog with IDCANCEL", IDCANCEL, {K::Enter}, 0, 0, 0, IDCANCEL},
    {"Escape ends the dialog with IDCANCEL", IDC_T_ONE, {K::Escape}, 0, 0, 0, IDCANCEL},
};

const KeySequenceTable kTable{kRadios, {}, kSequences, true};

}  // namespace

const KeySequenceTable& testDialogKeySequences()
{
    return kTable;
}

}  // namespace qntest
