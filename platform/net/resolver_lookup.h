// A lookup over a resolver's answer: the input checks, the thread's record and its last error.
#pragma once

#include "platform/net/resolver.h"
#include "platform/net/winsock.h"

namespace ws::detail {

// The resolver a test has put in, or null.
Resolver* substituteResolver();

hostent* lookUpByName(Resolver& resolver, const char* name);
hostent* lookUpByAddress(Resolver& resolver, const char* addr, int len, int type);

}  // namespace ws::detail
