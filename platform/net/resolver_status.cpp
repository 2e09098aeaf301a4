// How the system resolver's outcome becomes a socket-layer error code.
#include "platform/net/resolver_status.h"

#include <cerrno>
#include <netdb.h>

#include "platform/net/winsock.h"

namespace ws::detail {

int socketErrorFromResolver(int ret, bool found, int hostError)
{
    if (ret == 0 && found)
        return 0;
    if (ret == ERANGE)
        return WSA_NOT_ENOUGH_MEMORY;
    if (ret == ENOMEM)
        return WSA_NOT_ENOUGH_MEMORY;
    switch (hostError) {
    case HOST_NOT_FOUND:
        return WSAHOST_NOT_FOUND;
    case TRY_AGAIN:
        return WSATRY_AGAIN;
    case NO_RECOVERY:
        return WSANO_RECOVERY;
    case NO_DATA:  // NO_ADDRESS has the same value
        return WSANO_DATA;
    default:
        return WSANO_RECOVERY;
    }
}

}  // namespace ws::detail
