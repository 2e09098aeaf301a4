// The module's two entry points over the kernel.
#include "platform/iphlpapi/adapters_info.h"
#include "platform/iphlpapi/failure_note.h"
#include "platform/iphlpapi/ip_net_table.h"
#include "platform/iphlpapi/kept_rows.h"
#include "platform/iphlpapi/route_source.h"

#include <cstdio>

namespace {

// A failure the status can only name gets its cause on stderr, where a user can see it.
DWORD reported(DWORD status)
{
    const std::string_view failure = platform::iphlpapi::lastFailure();
    if (!failure.empty())
        std::fprintf(stderr, "iphlpapi: %.*s\n", static_cast<int>(failure.size()), failure.data());
    return status;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) DWORD GetIpNetTable(PMIB_IPNETTABLE pIpNetTable, PULONG pSize, BOOL bOrder)
{
    platform::iphlpapi::KernelRouteSource source;
    return reported(platform::iphlpapi::getIpNetTable(source, platform::iphlpapi::moduleKeptRows(), pIpNetTable, pSize, bOrder));
}

__attribute__((visibility("default"))) DWORD GetAdaptersInfo(PIP_ADAPTER_INFO pAdapterInfo, PULONG pOutBufLen)
{
    platform::iphlpapi::KernelRouteSource source;
    return reported(platform::iphlpapi::getAdaptersInfo(source, pAdapterInfo, pOutBufLen));
}

}
