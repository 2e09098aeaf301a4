// The About templates IDD_ABOUTBOX of both programs: same geometry, each with its own names.
#include "res/common/frame_resource.h"

#include "platform/ui/winuser.h"

namespace {

// Describes the two About boxes as constant data: each template joins a style, a font and a
// control list with an icon, two text lines and an OK button. Style, font and legal notice are
// shared, so changing them affects both boxes. The coordinates are repeated in each list and must
// be changed together to keep the layouts equal.
constexpr DWORD kAboutStyle = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DialogFont kAboutFont = {"MS Sans Serif", 8, 0, 0, 1};
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr const char* kLegalNotice = "Licensed under the MIT License.";

// The text spans x 40 to 159, between the icon's right edge at 31 and the button at 178; the
// button ends at 228, 7 units inside the width of 235.
const DialogControl kQuistralAboutControls[] = {
    {IDC_STATIC, WC_STATIC, "", kChild | SS_ICON, 0, 11, 17, 20, 20, IDR_MAINFRAME},
    {IDC_STATIC, WC_STATIC, "Quistral Version 1.0", kChild | SS_LEFT | SS_NOPREFIX | WS_GROUP, 0, 40, 10, 119, 8},
    {IDC_STATIC, WC_STATIC, kLegalNotice, kChild | SS_LEFT | WS_GROUP, 0, 40, 25, 119, 8},
    {IDOK, WC_BUTTON, "OK", kChild | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 0, 178, 7, 50, 14},
};

const DialogControl kNembrinAboutControls[] = {
    {IDC_STATIC, WC_STATIC, "", kChild | SS_ICON, 0, 11, 17, 20, 20, IDR_MAINFRAME},
    {IDC_STATIC, WC_STATIC, "Nembrin Version 1.0", kChild | SS_LEFT | SS_NOPREFIX | WS_GROUP, 0, 40, 10, 119, 8},
    {IDC_STATIC, WC_STATIC, kLegalNotice, kChild | SS_LEFT | WS_GROUP, 0, 40, 25, 119, 8},
    {IDOK, WC_BUTTON, "OK", kChild | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 0, 178, 7, 50, 14},
};

}  // namespace

const DialogTemplate kQuistralAboutBox = {
    IDD_ABOUTBOX, LANG_EN_US, kAboutStyle, 0, 0, 0, 235, 55, "About Quistral", kAboutFont,
    kQuistralAboutControls,
};

const DialogTemplate kNembrinAboutBox = {
    IDD_ABOUTBOX, LANG_EN_US, kAboutStyle, 0, 0, 0, 235, 55, "About Nembrin", kAboutFont,
    kNembrinAboutControls,
};
