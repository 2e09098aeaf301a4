// The socket layer's name lookups and address helpers, as the dialog code calls them.
#pragma once

#if defined(_WIN32)
#include "platform/net/win32/winsock.h"
#else

#include "platform/windef.h"

// The socket layer lives in namespace ws so that its names do not collide with glibc's.
// Same values as glibc's macros, so either definition may come first.
#ifndef AF_INET
#define AF_INET 2
#endif
#ifndef INADDR_NONE
#define INADDR_NONE 0xFFFFFFFFu
#endif

namespace ws {

// The socket-layer version the framework asks for and accepts (1.1).
inline constexpr WORD kVersion11 = 0x0101;

// 32 bits, as the socket layer has it; the global u_long is glibc's wider one.
using u_long = std::uint32_t;

// Socket-layer error codes.
inline constexpr int WSA_NOT_ENOUGH_MEMORY = 8;
inline constexpr int WSAEFAULT = 10014;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEAFNOSUPPORT = 10047;
inline constexpr int WSASYSNOTREADY = 10091;
inline constexpr int WSAVERNOTSUPPORTED = 10092;
inline constexpr int WSANOTINITIALISED = 10093;
inline constexpr int WSAHOST_NOT_FOUND = 11001;
inline constexpr int WSATRY_AGAIN = 11002;
inline constexpr int WSANO_RECOVERY = 11003;
inline constexpr int WSANO_DATA = 11004;

// What WSACleanup and other int-returning calls give on failure.
inline constexpr int SOCKET_ERROR = -1;

struct hostent {
    char* h_name;
    char** h_aliases;
    short h_addrtype;
    short h_length;
    char** h_addr_list;  // each entry: 4 bytes, network order; null-terminated list
};

struct in_addr {
    std::uint32_t s_addr;  // network order
};

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[257];
    char szSystemStatus[129];
};

// Starts the socket layer; 0 on success, else a socket-layer code.
int WSAStartup(WORD wVersionRequested, WSADATA* lpWSAData);
int WSACleanup();

// Both return the one host record of the calling thread, overwritten by each lookup, or null.
// Refused before any resolver sees them: a null name or address, WSAEFAULT; an empty name or
// one with control characters, WSAHOST_NOT_FOUND; a name over 255 bytes, WSAEINVAL; a length
// other than 4, WSAEFAULT; a family other than AF_INET, WSAEAFNOSUPPORT. A resolver failure
// without a code of its own gives WSANO_RECOVERY; an answer too large to hold,
// WSA_NOT_ENOUGH_MEMORY. Lookups work whether or not WSAStartup has run.
hostent* gethostbyname(const char* name);
hostent* gethostbyaddr(const char* addr, int len, int type);

// The calling thread's last error: set by each lookup, 0 after success.
int WSAGetLastError();
void WSASetLastError(int iError);

// Dotted-decimal text in a per-thread buffer, overwritten by the next call.
char* inet_ntoa(in_addr in);
u_long inet_addr(const char* cp);
// Parenthesised: glibc may define ntohl and htonl as function-like macros.
u_long(ntohl)(u_long netlong);
u_long(htonl)(u_long hostlong);

}  // namespace ws

// The framework's socket start-up: WSAStartup for version 1.1; FALSE when it fails or the
// version granted is not exactly 1.1 (then after WSACleanup).
BOOL AfxSocketInit(ws::WSADATA* lpwsaData = nullptr);

#endif  // _WIN32
