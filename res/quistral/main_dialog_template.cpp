// The template IDD_MAIN_DIALOG of Quistral's remote lookup dialog.
#include "res/quistral/quistral_resource.h"

#include "platform/ui/winuser.h"

namespace {

// Lays out the lookup dialog as a constant control table and wraps it in a template that
// Quistral's resource module lists by address. The table order sets the tab order and, with
// WS_GROUP, the button groups.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// Shared by the three result fields: ES_READONLY blocks typing, while WS_TABSTOP still lets the
// user reach a field and copy from it.
constexpr DWORD kResultEdit = kChild | ES_LEFT | ES_AUTOHSCROLL | ES_READONLY | WS_BORDER | WS_TABSTOP;

constexpr const char* kNote =
    "Note: \n"
    "     -Remote machine must be ON while trying to find it's MAC         address!\n"
    "     -ARP must NOT be disabled.";

// WS_GROUP on the host name button opens a group that runs to the next WS_GROUP, on the MAC label.
// The IP button lies inside it without the flag, so choosing one radio button clears the other.
const DialogControl kControls[] = {
    {IDC_NOTE, WC_STATIC, kNote, kChild | SS_LEFT | WS_GROUP, WS_EX_STATICEDGE, 7, 7, 191, 41},
    {IDC_STATIC, WC_BUTTON, "Find by", kChild | BS_GROUPBOX, 0, 7, 52, 191, 63},
    {IDC_BY_HOSTNAME, WC_BUTTON, "Host Name:", kChild | BS_AUTORADIOBUTTON | WS_GROUP, 0, 19, 68, 53, 10},
    {IDC_HOSTNAME_EDIT, WC_EDIT, "", kChild | ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 77, 66, 100, 15},
    {IDC_BY_IP, WC_BUTTON, "IP:", kChild | BS_AUTORADIOBUTTON, 0, 19, 91, 25, 10},
    {IDC_IPADDRESS, WC_IPADDRESS, "IPAddress1", kChild | WS_TABSTOP, 0, 77, 89, 100, 15},
    {IDC_FIND_NOW, WC_BUTTON, "Find Now!", kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 201, 100, 50, 14},
    {IDC_STATIC, WC_BUTTON, "Result", kChild | BS_GROUPBOX, 0, 7, 118, 191, 63},
    {IDC_STATIC, WC_STATIC, "Founded MAC:", kChild | SS_LEFT | WS_GROUP, 0, 19, 131, 48, 8},
    {IDC_MAC_EDIT, WC_EDIT, "", kResultEdit, 0, 71, 127, 121, 15},
    {IDC_STATIC, WC_STATIC, "Host:", kChild | SS_LEFT | WS_GROUP, 0, 19, 147, 18, 8},
    {IDC_HOST_EDIT, WC_EDIT, "", kResultEdit, 0, 71, 144, 121, 15},
    {IDC_STATIC, WC_STATIC, "IP:", kChild | SS_LEFT | WS_GROUP, 0, 19, 164, 10, 8},
    {IDC_IP_EDIT, WC_EDIT, "", kResultEdit, 0, 71, 161, 121, 15},
    {IDCANCEL, WC_BUTTON, "Exit", kChild | BS_PUSHBUTTON | WS_TABSTOP, 0, 201, 167, 50, 14},
};

}  // namespace

const DialogTemplate kMainDialog = {
    IDD_MAIN_DIALOG,
    LANG_EN_US,
    DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU,
    WS_EX_APPWINDOW,
    0, 0, 258, 188,
    "Quistral",
    {"MS Sans Serif", 8, 0, 0, 1},
    kControls,
};
