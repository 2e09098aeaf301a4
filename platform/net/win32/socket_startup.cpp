// Winsock's start-up, which tests can make fail or grant another version, and the framework's
// socket start-up over it.
#include "platform/net/resolver.h"
#include "platform/net/winsock.h"

#include <atomic>

namespace ws {

inline constexpr WORD kVersion11 = 0x0101;

namespace {

std::atomic<int> g_startupFailure{0};
std::atomic<WORD> g_grantedOverride{0};

}  // namespace

void setStartupFailure(int code) { g_startupFailure = code; }
void setStartupVersion(WORD granted) { g_grantedOverride = granted; }

int WSAStartup(WORD wVersionRequested, WSADATA* lpWSAData)
{
    if (const int failure = g_startupFailure.load(); failure != 0)
        return failure;
    const int status = ::WSAStartup(wVersionRequested, lpWSAData);
    if (status == 0) {
        if (const WORD override = g_grantedOverride.load(); override != 0)
            lpWSAData->wVersion = override;
    }
    return status;
}

}  // namespace ws

BOOL AfxSocketInit(ws::WSADATA* lpwsaData)
{
    ws::WSADATA local{};
    ws::WSADATA* data = lpwsaData != nullptr ? lpwsaData : &local;
    if (ws::WSAStartup(ws::kVersion11, data) != 0)
        return FALSE;
    if (data->wVersion != ws::kVersion11) {
        ws::WSACleanup();
        return FALSE;
    }
    return TRUE;
}
