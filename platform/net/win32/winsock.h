// The Windows face of the socket layer: Winsock 2's own calls and records under the names the
// dialog code uses, and its error macros as typed values.
#pragma once

#include "platform/win32/windows_api.h"

namespace ws {

using ::hostent;
using ::in_addr;
using ::u_long;
using ::WSADATA;

using ::inet_addr;
using ::inet_ntoa;
using ::htonl;
using ::ntohl;
using ::WSACleanup;
using ::WSAGetLastError;
using ::WSASetLastError;

// Winsock's error codes are macros, which a qualified name such as ws::WSAHOST_NOT_FOUND
// cannot follow; they become values of the namespace with the system's numbers.
namespace system_code {
inline constexpr int not_enough_memory = WSA_NOT_ENOUGH_MEMORY;
inline constexpr int efault = WSAEFAULT;
inline constexpr int einval = WSAEINVAL;
inline constexpr int eafnosupport = WSAEAFNOSUPPORT;
inline constexpr int sysnotready = WSASYSNOTREADY;
inline constexpr int vernotsupported = WSAVERNOTSUPPORTED;
inline constexpr int notinitialised = WSANOTINITIALISED;
inline constexpr int host_not_found = WSAHOST_NOT_FOUND;
inline constexpr int try_again = WSATRY_AGAIN;
inline constexpr int no_recovery = WSANO_RECOVERY;
inline constexpr int no_data = WSANO_DATA;
inline constexpr int socket_error = SOCKET_ERROR;
}  // namespace system_code

}  // namespace ws

#undef WSA_NOT_ENOUGH_MEMORY
#undef WSAEFAULT
#undef WSAEINVAL
#undef WSAEAFNOSUPPORT
#undef WSASYSNOTREADY
#undef WSAVERNOTSUPPORTED
#undef WSANOTINITIALISED
#undef WSAHOST_NOT_FOUND
#undef WSATRY_AGAIN
#undef WSANO_RECOVERY
#undef WSANO_DATA
#undef SOCKET_ERROR

namespace ws {

// The socket-layer version the framework asks for and accepts (1.1).
inline constexpr WORD kVersion11 = 0x0101;

inline constexpr int WSA_NOT_ENOUGH_MEMORY = system_code::not_enough_memory;
inline constexpr int WSAEFAULT = system_code::efault;
inline constexpr int WSAEINVAL = system_code::einval;
inline constexpr int WSAEAFNOSUPPORT = system_code::eafnosupport;
inline constexpr int WSASYSNOTREADY = system_code::sysnotready;
inline constexpr int WSAVERNOTSUPPORTED = system_code::vernotsupported;
inline constexpr int WSANOTINITIALISED = system_code::notinitialised;
inline constexpr int WSAHOST_NOT_FOUND = system_code::host_not_found;
inline constexpr int WSATRY_AGAIN = system_code::try_again;
inline constexpr int WSANO_RECOVERY = system_code::no_recovery;
inline constexpr int WSANO_DATA = system_code::no_data;
inline constexpr int SOCKET_ERROR = system_code::socket_error;

// Winsock's own start-up, unless a test has made it fail or grant another version.
int WSAStartup(WORD wVersionRequested, WSADATA* lpWSAData);

// Winsock's lookups and its one host record per thread; while a test has put a resolver in,
// the same checks and record as on Linux over that resolver's answers.
hostent* gethostbyname(const char* name);
hostent* gethostbyaddr(const char* addr, int len, int type);

}  // namespace ws

// The framework's socket start-up: WSAStartup for version 1.1; FALSE when it fails or the
// version granted is not exactly 1.1 (then after WSACleanup).
BOOL AfxSocketInit(ws::WSADATA* lpwsaData = nullptr);
