// Dotted-decimal text and byte order, as glibc has them.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

#include "platform/net/winsock.h"

namespace ws {
namespace {

// Converts addresses through glibc; the dotted text lives in one buffer per thread, overwritten by
// that thread's next inet_ntoa.
thread_local char t_dotted[INET_ADDRSTRLEN];

}  // namespace

char* inet_ntoa(in_addr in)
{
    ::in_addr address{};
    address.s_addr = in.s_addr;
    if (::inet_ntop(AF_INET, &address, t_dotted, sizeof t_dotted) == nullptr)
        t_dotted[0] = '\0';
    return t_dotted;
}

u_long inet_addr(const char* cp)
{
    if (cp == nullptr)
        return INADDR_NONE;
    return ::inet_addr(cp);
}

// The parentheses around the names keep function-like macros of the same name from expanding here.
u_long(ntohl)(u_long netlong) { return ::ntohl(netlong); }
u_long(htonl)(u_long hostlong) { return ::htonl(hostlong); }

}  // namespace ws
