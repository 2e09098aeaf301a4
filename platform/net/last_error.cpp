// The socket layer's last error, one per thread.
#include "platform/net/winsock.h"

namespace ws {
namespace {

thread_local int t_lastError = 0;

}  // namespace

int WSAGetLastError() { return t_lastError; }
void WSASetLastError(int iError) { t_lastError = iError; }

}  // namespace ws
