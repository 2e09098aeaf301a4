// The calling thread's one host record, rewritten from a resolver's answer by every lookup.
#pragma once

#include "platform/net/resolver.h"
#include "platform/net/winsock.h"

namespace ws::detail {

// Overwrites the thread's record with the answer and returns it; the same address every time.
hostent* fillHostRecord(const HostAnswer& answer);

}  // namespace ws::detail
