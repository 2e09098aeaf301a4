// Socket-layer start-up: nothing needs starting on Linux, but the version handshake and the
// start-up count behave as callers expect, and tests can make start-up fail.
#include "platform/net/resolver.h"
#include "platform/net/winsock.h"

#include <atomic>
#include <cstring>

namespace ws {

namespace {

std::atomic<int> g_startupFailure{0};
std::atomic<WORD> g_grantedOverride{0};
std::atomic<int> g_started{0};

void copyText(char* to, std::size_t room, const char* text)
{
    std::strncpy(to, text, room - 1);
    to[room - 1] = '\0';
}

}  // namespace

void setStartupFailure(int code) { g_startupFailure = code; }
void setStartupVersion(WORD granted) { g_grantedOverride = granted; }

int WSAStartup(WORD wVersionRequested, WSADATA* lpWSAData)
{
    if (const int failure = g_startupFailure.load(); failure != 0)
        return failure;
    if (lpWSAData == nullptr)
        return WSAEFAULT;
    // Version words hold the major number in the low byte; 1.1 is the only version we offer,
    // so anything below it is refused and anything above it is granted as 1.1.
    const unsigned major = wVersionRequested & 0xFFu;
    const unsigned minor = (wVersionRequested >> 8) & 0xFFu;
    if (major < 1 || (major == 1 && minor < 1))
        return WSAVERNOTSUPPORTED;
    const WORD override = g_grantedOverride.load();
    lpWSAData->wVersion = override != 0 ? override : kVersion11;
    lpWSAData->wHighVersion = kVersion11;
    copyText(lpWSAData->szDescription, sizeof lpWSAData->szDescription, "Linux socket layer");
    copyText(lpWSAData->szSystemStatus, sizeof lpWSAData->szSystemStatus, "Running");
    ++g_started;
    return 0;
}

int WSACleanup()
{
    int started = g_started.load();
    while (started > 0) {
        if (g_started.compare_exchange_weak(started, started - 1))
            return 0;
    }
    WSASetLastError(WSANOTINITIALISED);
    return SOCKET_ERROR;
}

}  // namespace ws
