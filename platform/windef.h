// Integer and handle types that the dialog code is written against, declared once.
#pragma once

#if defined(_WIN32)
#include "platform/win32/windows_api.h"
#else

#include <cstdint>

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
// glibc declares u_long too (unsigned long); a second declaration must name the same type.
using u_long = unsigned long;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LPCSTR = const char*;
using LPSTR = char*;
using LPCTSTR = const char*;
using LPVOID = void*;
using PULONG = ULONG*;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

// Opaque handles; only platform/ knows what stands behind them.
struct HWND__;
struct HICON__;
struct HMENU__;
struct HDC__;
struct HINSTANCE__;
using HWND = HWND__*;
using HICON = HICON__*;
using HCURSOR = HICON__*;
using HMENU = HMENU__*;
using HDC = HDC__*;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE__*;
using HLOCAL = void*;
using FARPROC = void (*)();

struct POINT {
    LONG x;
    LONG y;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;

inline constexpr WORD LOWORD(DWORD v) { return static_cast<WORD>(v & 0xFFFF); }
inline constexpr WORD HIWORD(DWORD v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
inline constexpr DWORD MAKELONG(WORD lo, WORD hi) { return DWORD(lo) | (DWORD(hi) << 16); }

// Status codes that our seams produce.
inline constexpr DWORD NO_ERROR = 0;
inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_NOT_SUPPORTED = 50;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_BUFFER_OVERFLOW = 111;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_NO_DATA = 232;
// Codes of our own carry bit 29, the range the platform leaves to applications.
inline constexpr DWORD ERROR_NETLINK_SOCKET = 0x20000001;  // netlink socket cannot be opened or bound
inline constexpr DWORD ERROR_NETLINK_IO = 0x20000002;      // request cannot be sent or reply read
inline constexpr DWORD ERROR_NETLINK_REPLY = 0x20000003;   // kernel answered with an error or a malformed reply
inline constexpr DWORD ERROR_NETLINK_BUSY = 0x20000004;    // dump kept being interrupted by table changes

#endif  // _WIN32
