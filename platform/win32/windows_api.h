// The one place that includes the Windows headers, and settles where their macros meet our names.
// Every Windows unit of platform/ includes this instead of <windows.h>, so that all units see
// the same names.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif

// The system's FARPROC returns INT_PTR and takes nothing, so casting it to an entry point's real
// type warns; the seam's FARPROC is the generic function pointer that casts quietly.
#define FARPROC qn_system_FARPROC
// Winsock 2 before windows.h, which would otherwise bring in the old winsock.h.
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <iphlpapi.h>
#undef FARPROC
using FARPROC = void(WINAPI*)();

// The A/W renaming would rename the framework's member functions of the same names, and
// differently in a unit that sees other headers; the framework calls the W functions by name.
#undef AppendMenu
#undef DefWindowProc
#undef GetMenuString
#undef GetWindowText
#undef GetWindowTextLength
#undef LoadIcon
#undef LoadString
#undef MessageBox
#undef PostMessage
#undef SendMessage
#undef SetWindowText

// platform/ui/controls.h declares the address packer as a typed function, on both faces.
#undef MAKEIPADDRESS

// Version-block constants that platform/ui/resources.h declares as typed values, on both faces.
#undef VFT_APP
#undef VOS__WINDOWS32

// objbase.h's keyword macro would take a plain word.
#undef interface
