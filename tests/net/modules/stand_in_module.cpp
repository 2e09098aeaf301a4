// A small module with the IP Helper entry points; each build answers with its own status, so a
// test can tell which file was loaded.
#include "platform/iphlpapi/iphlpapi.h"

extern "C" {

__attribute__((visibility("default"))) DWORD GetIpNetTable(PMIB_IPNETTABLE, PULONG, BOOL)
{
    return QN_STAND_IN_STATUS;
}

#if QN_STAND_IN_ADAPTERS
__attribute__((visibility("default"))) DWORD GetAdaptersInfo(PIP_ADAPTER_INFO, PULONG)
{
    return QN_STAND_IN_STATUS + 1;
}
#endif
}
