// The key sequences on Nembrin's dialog, with the state the system's dialog manager ends in.
#include "tests/adapter_list/nembrin_key_sequences.h"

#include "platform/ui/winuser.h"
#include "res/nembrin/nembrin_resource.h"

namespace qntest {

namespace {

using K = Key;
// Stands for a dialog that is still running after the last key. It must differ from IDOK and
// IDCANCEL, the results that the ending rows expect.
constexpr int kOpen = -1;
constexpr int kList = IDC_ADAPTER_LIST;

// After the keys comes the control left with the focus, and the last value is the result; a row
// that ends the dialog expects focus 0. Tab goes round three stops, Ok, Cancel and the list, and
// passes over the note. The arrows do stop there, so Tab then Down ends on IDC_STATIC, while Tab
// twice ends on the list.
const KeySequence kSequences[] = {
    {"Ok has the first focus", 0, {}, IDOK, 0, 0, kOpen},
    {"Tab goes to Cancel", 0, {K::Tab}, IDCANCEL, 0, 0, kOpen},
    {"Tab twice reaches the list", 0, {K::Tab, K::Tab}, kList, 0, 0, kOpen},
    {"a round of three Tabs comes back to Ok", 0, {K::Tab, K::Tab, K::Tab}, IDOK, 0, 0, kOpen},
    {"Shift+Tab wraps to the list", 0, {K::ShiftTab}, kList, 0, 0, kOpen},
    {"Down moves from Ok to Cancel", 0, {K::Down}, IDCANCEL, 0, 0, kOpen},
    {"Down from Cancel wraps round the end of the template to the note", 0, {K::Down, K::Down}, IDC_STATIC, 0, 0, kOpen},
    {"Up from Ok goes back round the start of the template to the list", 0, {K::Up}, kList, 0, 0, kOpen},
    {"Right three times goes by Cancel and the note to the list", 0, {K::Right, K::Right, K::Right}, kList, 0, 0, kOpen},
    {"Down from Cancel in the list's group reaches the note", 0, {K::Tab, K::Down}, IDC_STATIC, 0, 0, kOpen},
    {"arrows in the list stay there", 0, {K::ShiftTab, K::Down, K::Up}, kList, 0, 0, kOpen},
    {"Enter on Ok ends with IDOK", 0, {K::Enter}, 0, 0, 0, IDOK},
    {"Space on Ok ends with IDOK", 0, {K::Space}, 0, 0, 0, IDOK},
    {"Enter in the list presses the default Ok", 0, {K::ShiftTab, K::Enter}, 0, 0, 0, IDOK},
    {"Enter on Cancel ends with IDCANCEL", 0, {K::Tab, K::Enter}, 0, 0, 0, IDCANCEL},
    {"Space on Cancel ends with IDCANCEL", 0, {K::Tab, K::Space}, 0, 0, 0, IDCANCEL},
    {"Enter after Down presses the focused Cancel", 0, {K::Down, K::Enter}, 0, 0, 0, IDCANCEL},
    {"Escape ends with IDCANCEL", 0, {K::Escape}, 0, 0, 0, IDCANCEL},
};

const KeySequenceTable kTable{{}, {}, kSequences};

}  // namespace

// The Qt test and the system test both read this one table, so changing a row changes what both
// must do.
const KeySequenceTable& nembrinKeySequences()
{
    return kTable;
}

}  // namespace qntest
