// Thread-local note of the last failure's cause.
#include "platform/iphlpapi/failure_note.h"

#include <cstdio>

namespace platform::iphlpapi {
namespace {

// Plain bytes, not a std::string: a thread-local destructor would pin the module in memory
// after FreeLibrary.
thread_local char t_lastFailure[256];

}  // namespace

std::string_view lastFailure()
{
    return t_lastFailure;
}

void noteFailure(const NetlinkError& error)
{
    std::snprintf(t_lastFailure, sizeof t_lastFailure, "%s", rtnl::describe(error).c_str());
}

void clearFailure()
{
    t_lastFailure[0] = '\0';
}

}  // namespace platform::iphlpapi
