// Resource identifiers that both programs share.
#pragma once

#include "platform/ui/resources.h"

inline constexpr UINT IDD_ABOUTBOX = 100;
inline constexpr UINT IDS_ABOUTBOX = 101;
inline constexpr UINT IDD_MAIN_DIALOG = 102;
inline constexpr UINT IDP_SOCKETS_INIT_FAILED = 103;
inline constexpr UINT IDR_MAINFRAME = 128;
// System-menu command of the About entry: four low bits clear, below the platform's 0xF000.
inline constexpr UINT IDM_ABOUTBOX = 0x0010;

// Defined in res/common: the About templates and the icon both programs use.
extern const DialogTemplate kQuistralAboutBox;
extern const DialogTemplate kNembrinAboutBox;
extern const IconResource kMainFrameIcon;
