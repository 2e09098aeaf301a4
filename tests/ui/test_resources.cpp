// The tests' resource module.
#include "tests/ui/test_resources.h"

#include "tests/ui/test_icon.h"

namespace {

// Defines the templates, strings and icon that the UI tests look up by id, and supplies them as
// the program's own module. Control arrays feed templates, templates and the other tables feed
// kModule, and AfxProgramResources() hands that out. The tests compare live windows with these
// same tables, so a change here also shifts what they expect.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kDialogStyle = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU;

// Order matters: controls are created and tabbed through in this sequence, and each WS_GROUP
// starts a group that lasts until the next. The radios therefore end at the address control, while
// the group begun by Go runs to the icon. The radios carry no WS_TABSTOP, so Tab goes from name
// straight to address.
const DialogControl kTestControls[] = {
    {IDC_T_LABEL, WC_STATIC, "&Name:", kChild | SS_LEFT | WS_GROUP, 0, 7, 7, 40, 8},
    {IDC_T_NAME, WC_EDIT, "", kChild | ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 50, 5, 100, 14},
    {IDC_STATIC, WC_BUTTON, "Mode", kChild | BS_GROUPBOX, 0, 7, 22, 150, 50},
    {IDC_T_ONE, WC_BUTTON, "One", kChild | BS_AUTORADIOBUTTON | WS_GROUP, 0, 14, 32, 40, 10},
    {IDC_T_TWO, WC_BUTTON, "Two", kChild | BS_AUTORADIOBUTTON, 0, 14, 44, 40, 10},
    {IDC_T_THREE, WC_BUTTON, "Three", kChild | BS_AUTORADIOBUTTON, 0, 14, 56, 40, 10},
    {IDC_T_ADDRESS, WC_IPADDRESS, "IPAddress1", kChild | WS_TABSTOP | WS_GROUP, 0, 60, 40, 90, 14},
    {IDC_T_RESULT, WC_EDIT, "", kChild | ES_LEFT | ES_AUTOHSCROLL | ES_READONLY | WS_BORDER | WS_TABSTOP, 0,
     7, 78, 100, 14},
    {IDC_T_DISABLED, WC_EDIT, "", kChild | ES_LEFT | WS_BORDER | WS_TABSTOP | WS_DISABLED, 0, 7, 96, 100, 14},
    {IDC_T_NOSTOP, WC_EDIT, "", kChild | ES_LEFT | WS_BORDER, 0, 7, 114, 100, 14},
    {IDC_T_GO, WC_BUTTON, "&Go", kChild | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 165, 5, 50, 14},
    {IDC_T_LIST, WC_LISTBOX, "",
     kChild | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_DISABLENOSCROLL | WS_BORDER | WS_VSCROLL | WS_TABSTOP,
     0, 115, 78, 100, 50},
    {IDC_T_OTHER, WC_BUTTON, "Other", kChild | BS_PUSHBUTTON | WS_TABSTOP, 0, 165, 22, 50, 14},
    {IDCANCEL, WC_BUTTON, "Close", kChild | BS_PUSHBUTTON | WS_TABSTOP, 0, 165, 39, 50, 14},
    {IDC_T_ICON, WC_STATIC, nullptr, kChild | SS_ICON, 0, 165, 58, 20, 20, IDI_TEST},
};

// Shared by templates 201 and 202; neither has a BS_DEFPUSHBUTTON.
const DialogControl kNoDefaultControls[] = {
    {IDC_T_NAME, WC_EDIT, "", kChild | ES_LEFT | WS_BORDER | WS_TABSTOP, 0, 7, 7, 100, 14},
    {IDC_T_OTHER, WC_BUTTON, "Other", kChild | BS_PUSHBUTTON | WS_TABSTOP, 0, 115, 7, 50, 14},
};

const DialogTemplate kMinimizeDialog = {
    IDD_TEST_MINIMIZE, LANG_EN_US, (kDialogStyle & ~WS_SYSMENU) | WS_MINIMIZEBOX, 0, 0, 0, 175, 30,
    "Minimizable", {"MS Sans Serif", 8, 0, 0, 1}, kNoDefaultControls};

// The two exported templates are defined further down; the header's extern declarations let their
// addresses be taken here.
const DialogTemplate* const kDialogs[] = {&kTestDialog, &kTestNoDefaultDialog, &kMinimizeDialog};

const StringResource kStrings[] = {
    {IDS_TEST_PROMPT, "A prompt from the string table."},
};

const IconResource* const kIcons[] = {&kTestIcon};

// The closing null means that this module has no version block.
const ResourceModule kModule = {"uitest", kDialogs, kStrings, kIcons, nullptr};

}  // namespace

// Outside the unnamed namespace because tests read its size and controls directly.
const DialogTemplate kTestDialog = {
    IDD_TEST, LANG_EN_US, kDialogStyle, WS_EX_APPWINDOW, 0, 0, 220, 135, "Test Dialog",
    {"MS Sans Serif", 8, 0, 0, 1}, kTestControls};

const DialogTemplate kTestNoDefaultDialog = {
    IDD_TEST_NODEFAULT, LANG_EN_US, kDialogStyle, 0, 0, 0, 175, 30, "No Default",
    {"MS Sans Serif", 8, 0, 0, 1}, kNoDefaultControls};

const ResourceModule& AfxProgramResources()
{
    return kModule;
}
