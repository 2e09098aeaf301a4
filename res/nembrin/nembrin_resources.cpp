// Nembrin's resources: the main dialog template, the string table, the icon and the version block.
#include "res/nembrin/nembrin_resource.h"

#include "platform/ui/winuser.h"

#include <array>

namespace {

// Composes style words at compile time, feeds them into a control table and a dialog template, and
// gathers both dialogs, the strings, the icon and the version block into one resource module.
// AfxProgramResources() hands out that module, which is how the rest of the program reaches
// everything here. The static_asserts pin the style words, so a changed flag stops the build
// rather than altering the dialog.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

constexpr DWORD kOkStyle = kChild | WS_TABSTOP | BS_DEFPUSHBUTTON;
constexpr DWORD kCancelStyle = kChild | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kLabelStyle = kChild | WS_GROUP | SS_LEFT;
constexpr DWORD kNoteStyle = kChild | WS_GROUP | SS_CENTER | SS_CENTERIMAGE;
// LBS_DISABLENOSCROLL keeps the scroll bar in view, disabled, while all lines fit.
// LBS_NOINTEGRALHEIGHT keeps the box at its template height instead of shrinking it to whole
// lines.
constexpr DWORD kListStyle = kChild | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | LBS_NOTIFY |
                             LBS_NOINTEGRALHEIGHT | LBS_DISABLENOSCROLL;
constexpr DWORD kDialogStyle = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU;

// The composed styles must give the template's published values.
static_assert(kOkStyle == 0x50010001);
static_assert(kCancelStyle == 0x50010000);
static_assert(kLabelStyle == 0x50020000);
static_assert(kNoteStyle == 0x50020201);
static_assert(kListStyle == 0x50B11101);
static_assert(kDialogStyle == 0x90C800C0);

// Order matters: it is the tab order (Ok, Cancel, list) and the order in which the child windows
// are created.
constexpr std::array<DialogControl, 5> kMainDialogControls{{
    {IDOK, WC_BUTTON, "Ok", kOkStyle, 0, 166, 37, 50, 14},
    {IDCANCEL, WC_BUTTON, "Cancel", kCancelStyle, 0, 166, 53, 50, 14},
    {IDC_STATIC, WC_STATIC, "MAC addresses of NIC(s) of this machine are:", kLabelStyle, 0, 7, 36, 149, 8},
    {IDC_STATIC, WC_STATIC, "Noe:This app will find up to 16 NIC cards.", kNoteStyle, WS_EX_CLIENTEDGE, 7, 7,
     210, 24},
    {IDC_ADAPTER_LIST, WC_LISTBOX, "", kListStyle, 0, 7, 51, 150, 143},
}};

constexpr std::array<const DialogTemplate*, 2> kDialogs{&kNembrinMainDialog, &kNembrinAboutBox};

constexpr std::array<StringResource, 1> kStrings{{
    {IDS_ABOUTBOX, "&About Nembrin..."},
}};

constexpr std::array<const IconResource*, 1> kIcons{&kMainFrameIcon};

}  // namespace

const DialogTemplate kNembrinMainDialog{
    IDD_MAIN_DIALOG,
    LANG_EN_US,
    kDialogStyle,
    WS_EX_APPWINDOW,
    0,
    0,
    224,
    201,
    "Nembrin",
    {"MS Sans Serif", 8, 0, 0, 1},
    kMainDialogControls,
};

// kNembrinVersion, from version_block.json, which the Windows resource script is made from too.
#include "version_block.inc"

// Quistral defines a function of the same name, so a program can link just one of the two resource
// files. The module is built on the first call, and later calls return the same object.
const ResourceModule& AfxProgramResources()
{
    static const ResourceModule module{"nembrin", kDialogs, kStrings, kIcons, &kNembrinVersion, LANG_EN_US};
    return module;
}
