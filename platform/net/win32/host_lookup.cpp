// gethostbyname and gethostbyaddr on Windows: Winsock's, whose one record per thread both
// lookups overwrite, unless a test put a resolver in.
#include "platform/net/resolver_lookup.h"

namespace ws {

hostent* gethostbyname(const char* name)
{
    if (Resolver* resolver = detail::substituteResolver())
        return detail::lookUpByName(*resolver, name);
    return ::gethostbyname(name);
}

hostent* gethostbyaddr(const char* addr, int len, int type)
{
    if (Resolver* resolver = detail::substituteResolver())
        return detail::lookUpByAddress(*resolver, addr, len, type);
    return ::gethostbyaddr(addr, len, type);
}

}  // namespace ws
