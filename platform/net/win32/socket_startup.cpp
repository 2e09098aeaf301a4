// Winsock's start-up, which tests can make fail or grant another version.
#include "platform/net/resolver.h"
#include "platform/net/winsock.h"

#include <atomic>

namespace ws {

namespace {

std::atomic<int> g_startupFailure{0};
std::atomic<WORD> g_grantedOverride{0};

}  // namespace

void setStartupFailure(int code) { g_startupFailure = code; }
void setStartupVersion(WORD granted) { g_grantedOverride = granted; }

int WSAStartup(WORD wVersionRequested, WSADATA* lpWSAData)
{
    // A forced failure returns before Winsock is called, so no start-up is counted and no
    // WSACleanup is owed.
    if (const int failure = g_startupFailure.load(); failure != 0)
        return failure;
    const int status = ::WSAStartup(wVersionRequested, lpWSAData);
    if (status == 0) {
        // Applied after success alone, once Winsock has filled the record. The start-up still
        // counts, so a caller that rejects this version owes a WSACleanup.
        if (const WORD override = g_grantedOverride.load(); override != 0)
            lpWSAData->wVersion = override;
    }
    return status;
}

}  // namespace ws
