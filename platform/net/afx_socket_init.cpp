// The framework's socket start-up over either face's WSAStartup: version 1.1 granted, or nothing.
#include "platform/net/winsock.h"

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
