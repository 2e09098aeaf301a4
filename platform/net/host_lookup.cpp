// gethostbyname and gethostbyaddr on Linux: over the system resolver, unless a test put one in.
#include "platform/net/resolver_lookup.h"

namespace ws {
namespace {

Resolver& currentResolver()
{
    Resolver* resolver = detail::substituteResolver();
    return resolver != nullptr ? *resolver : systemResolver();
}

}  // namespace

hostent* gethostbyname(const char* name) { return detail::lookUpByName(currentResolver(), name); }

hostent* gethostbyaddr(const char* addr, int len, int type)
{
    return detail::lookUpByAddress(currentResolver(), addr, len, type);
}

}  // namespace ws
