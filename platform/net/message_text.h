// System texts for the status codes our seams produce.
#pragma once

#if defined(_WIN32)
#include "platform/net/win32/message_text.h"
#else

#include "platform/windef.h"

inline constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
inline constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
inline constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
inline constexpr WORD LANG_NEUTRAL = 0x00;
inline constexpr WORD SUBLANG_DEFAULT = 0x01;
inline constexpr WORD MAKELANGID(WORD primary, WORD sub) { return WORD((sub << 10) | primary); }

// With FORMAT_MESSAGE_ALLOCATE_BUFFER, lpBuffer is really a char** that receives a block to
// release with LocalFree. Returns the text's length, 0 when there is no text for the code.
DWORD FormatMessageA(DWORD dwFlags, const void* lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                     LPSTR lpBuffer, DWORD nSize, void* Arguments);
HLOCAL LocalFree(HLOCAL hMem);

#endif  // _WIN32
