// Resource identifiers of Quistral's main dialog.
#pragma once

#include "res/common/frame_resource.h"

// Gives the controls of one dialog distinct ids for lookup within that dialog; 1001 also names
// Nembrin's list, which belongs to a different dialog and program.
inline constexpr int IDC_HOSTNAME_EDIT = 1000;
inline constexpr int IDC_BY_HOSTNAME = 1001;
inline constexpr int IDC_BY_IP = 1002;
inline constexpr int IDC_IPADDRESS = 1003;
inline constexpr int IDC_MAC_EDIT = 1005;
inline constexpr int IDC_HOST_EDIT = 1006;
inline constexpr int IDC_IP_EDIT = 1007;
inline constexpr int IDC_FIND_NOW = 1008;
inline constexpr int IDC_NOTE = 1009;

// The template IDD_MAIN_DIALOG.
extern const DialogTemplate kMainDialog;
