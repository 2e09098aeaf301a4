// The key sequences on Quistral's dialog, with the state the system's dialog manager ends in.
#include "tests/remote_lookup/quistral_key_sequences.h"

#include "platform/ui/winuser.h"
#include "res/quistral/quistral_resource.h"

namespace qntest {

namespace {

using K = Key;
// The last column of a row whose keys leave the dialog running. Rows that end it carry IDCANCEL
// there, and 0 in place of the focused control.
constexpr int kOpen = -1;
// After the keys, a row gives the focused control, the checked radio and the enabled input. The
// radio and the input go together in every row: kName with kNameEdit, kIp with kAddress.
constexpr int kName = IDC_BY_HOSTNAME;
constexpr int kIp = IDC_BY_IP;
constexpr int kNameEdit = IDC_HOSTNAME_EDIT;
constexpr int kAddress = IDC_IPADDRESS;
const int kRadios[] = {IDC_BY_HOSTNAME, IDC_BY_IP};
// Same order as kRadios: host name first, then IP.
const int kInputs[] = {IDC_HOSTNAME_EDIT, IDC_IPADDRESS};

// The dialog opens at its first tab stop, the host-name edit; the radios are no tab stops, so only
// the arrow keys reach them.
const KeySequence kSequences[] = {
    {"the first focus is the host-name edit", 0, {}, kNameEdit, kName, kNameEdit, kOpen},
    {"Tab skips the disabled address control", 0, {K::Tab}, IDC_FIND_NOW, kName, kNameEdit, kOpen},
    {"Tab reaches the result edits", 0, {K::Tab, K::Tab}, IDC_MAC_EDIT, kName, kNameEdit, kOpen},
    {"Shift+Tab wraps to Exit", 0, {K::ShiftTab}, IDCANCEL, kName, kNameEdit, kOpen},
    {"a round of six Tabs comes back to the host-name edit", 0, {K::Tab, K::Tab, K::Tab, K::Tab, K::Tab, K::Tab}, kNameEdit, kName, kNameEdit, kOpen},
    {"arrows in the host-name edit stay there", 0, {K::Down, K::Up, K::Left, K::Right}, kNameEdit, kName, kNameEdit, kOpen},
    {"Up from Find Now skips the disabled address, checks IP and moves to the address", 0, {K::Tab, K::Up}, kAddress, kIp, kAddress, kOpen},
    {"Left from Find Now does as Up", 0, {K::Tab, K::Left}, kAddress, kIp, kAddress, kOpen},
    {"Down from Find Now moves to the group box", 0, {K::Tab, K::Down}, IDC_STATIC, kName, kNameEdit, kOpen},
    {"Down twice from Find Now wraps to the checked radio without clicking it", 0, {K::Tab, K::Down, K::Down}, kName, kName, kNameEdit, kOpen},
    {"Down from the checked radio moves to the host-name edit", 0, {K::Tab, K::Down, K::Down, K::Down}, kNameEdit, kName, kNameEdit, kOpen},
    {"Space on the checked Host Name radio moves to the host-name edit", 0, {K::Tab, K::Down, K::Down, K::Space}, kNameEdit, kName, kNameEdit, kOpen},
    {"Tab from the checked radio goes to the next stop", 0, {K::Tab, K::Down, K::Down, K::Tab}, kNameEdit, kName, kNameEdit, kOpen},
    {"Tab from the group box goes to the next stop", 0, {K::Tab, K::Down, K::Tab}, IDC_MAC_EDIT, kName, kNameEdit, kOpen},
    {"Shift+Tab from the group box goes back to Find Now", 0, {K::Tab, K::Down, K::ShiftTab}, IDC_FIND_NOW, kName, kNameEdit, kOpen},
    {"Enter on the group box presses Find Now and the focus stays", 0, {K::Tab, K::Down, K::Enter}, IDC_STATIC, kName, kNameEdit, kOpen},
    {"Shift+Tab in IP mode skips the disabled host-name edit", 0, {K::Tab, K::Up, K::ShiftTab}, IDCANCEL, kIp, kAddress, kOpen},
    {"Tab from the address goes to Find Now", 0, {K::Tab, K::Up, K::Tab}, IDC_FIND_NOW, kIp, kAddress, kOpen},
    {"Up and Down in the address stay there", 0, {K::Tab, K::Up, K::Up, K::Down}, kAddress, kIp, kAddress, kOpen},
    {"Down round the group in IP mode checks Host Name and moves to the host-name edit", 0, {K::Tab, K::Up, K::Tab, K::Down, K::Down}, kNameEdit, kName, kNameEdit, kOpen},
    {"Enter in the host-name edit presses Find Now and the dialog stays", 0, {K::Enter}, kNameEdit, kName, kNameEdit, kOpen},
    {"Enter on the radio presses Find Now and the dialog stays", 0, {K::Tab, K::Down, K::Down, K::Enter}, kName, kName, kNameEdit, kOpen},
    {"Enter in the address presses Find Now", 0, {K::Tab, K::Up, K::Enter}, kAddress, kIp, kAddress, kOpen},
    {"Space on Find Now presses it", 0, {K::Tab, K::Space}, IDC_FIND_NOW, kName, kNameEdit, kOpen},
    {"Enter on Exit ends the dialog", 0, {K::ShiftTab, K::Enter}, 0, kName, kNameEdit, IDCANCEL},
    {"Escape ends the dialog", 0, {K::Escape}, 0, kName, kNameEdit, IDCANCEL},
    {"Escape in IP mode ends the dialog", 0, {K::Tab, K::Up, K::Escape}, 0, kIp, kAddress, IDCANCEL},
};

// Must stay below the three arrays, since objects in one file are initialised in the order they
// are declared. To read a row, take Tab, Up: Tab leaves the host-name edit for Find Now, because
// the address control is disabled. Up then passes that control and reaches the IP radio, which
// becomes checked, enables the address and hands it the focus. The row therefore ends in kAddress,
// kIp, kAddress, kOpen.
const KeySequenceTable kTable{kRadios, kInputs, kSequences};

}  // namespace

// The reference stays valid for the life of the program. Call it from a running test and not from
// another file's static initialiser, which may run before kTable is built.
const KeySequenceTable& quistralKeySequences()
{
    return kTable;
}

}  // namespace qntest
