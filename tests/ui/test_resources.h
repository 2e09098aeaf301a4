// The tests' own resource module: small templates that exercise every control kind.
#pragma once

#include "platform/ui/resources.h"
#include "platform/ui/winuser.h"

// Template 200: every control kind, a radio group, a default push button.
inline constexpr UINT IDD_TEST = 200;
inline constexpr int IDC_T_LABEL = 1020;      // static "&Name:"
inline constexpr int IDC_T_NAME = 1000;       // edit, tab stop
inline constexpr int IDC_T_ONE = 1001;        // radio, starts the group
inline constexpr int IDC_T_TWO = 1002;        // radio
inline constexpr int IDC_T_THREE = 1003;      // radio
inline constexpr int IDC_T_ADDRESS = 1004;    // IP address control, tab stop
inline constexpr int IDC_T_RESULT = 1005;     // read-only edit, tab stop
inline constexpr int IDC_T_DISABLED = 1006;   // edit, tab stop, disabled
inline constexpr int IDC_T_NOSTOP = 1007;     // edit, no tab stop
inline constexpr int IDC_T_GO = 1008;         // default push button
inline constexpr int IDC_T_LIST = 1009;       // list box, notifying
inline constexpr int IDC_T_OTHER = 1010;      // push button
inline constexpr int IDC_T_ICON = 1011;       // icon static
// Template 201: an edit and a plain push button, no default push button.
inline constexpr UINT IDD_TEST_NODEFAULT = 201;
// Template 202: like 201 without a system menu and with a minimize box.
inline constexpr UINT IDD_TEST_MINIMIZE = 202;
// A template the module does not have.
inline constexpr UINT IDD_TEST_MISSING = 299;

inline constexpr UINT IDS_TEST_PROMPT = 300;
inline constexpr UINT IDI_TEST = 128;

extern const DialogTemplate kTestDialog;
extern const DialogTemplate kTestNoDefaultDialog;
