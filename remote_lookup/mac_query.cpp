// The neighbour-table query behind GetMacAddress: what it found and what to tell the user.
#include "remote_lookup/mac_query.h"

#include "frame/mac_text.h"
#include "frame/module_handle.h"
#include "frame/system_text.h"
#include "platform/iphlpapi/iphlpapi.h"
#include "platform/net/winsock.h"
#include "remote_lookup/ip_net_table.h"

#include <optional>

namespace remote_lookup {

namespace {

constexpr const char* kEntryPoint = "GetIpNetTable";

// The message of a status that has one of its own, else nothing.
std::optional<std::string> KnownStatusText(DWORD dwStatus)
{
    if (dwStatus == ERROR_NOT_SUPPORTED)
        return kNotSupported;
    if (dwStatus == ERROR_INVALID_PARAMETER)
        return kInvalidParameter;
    return std::nullopt;
}

}  // namespace

MacQuery QueryMacAddress(const std::string& strIP)
{
    MacQuery query;

    // The local machine's own addresses are Nembrin's job.
    if (strIP == kLoopbackAddress) {
        query.mac = kLoopbackRefusal;
        return query;
    }

    const frame::ModuleHandle module(frame::kIpHelperModule);
    const auto pfnGetIpNetTable = reinterpret_cast<PFNGETIPNETTABLE>(module.Symbol(kEntryPoint));
    if (pfnGetIpNetTable == nullptr) {
        query.reports.emplace_back(frame::kUnableToLink);
        return query;
    }

    // The first call, with size 0, learns the size the table needs.
    ULONG ulSize = 0;
    IpNetTableBuffer buffer;
    if (!buffer.Allocate(sizeof(MIB_IPNETTABLE)))
        return query;
    DWORD dwStatus = pfnGetIpNetTable(buffer.Table(), &ulSize, FALSE);
    if (dwStatus == ERROR_INSUFFICIENT_BUFFER) {
        if (!buffer.Allocate(ulSize))
            return query;
    } else if (std::optional<std::string> known = KnownStatusText(dwStatus)) {
        query.reports.push_back(*std::move(known));
    } else if (dwStatus != NO_ERROR) {
        // The returned status, not the socket layer's last error, which the lookups left at 0.
        std::optional<std::string> text = frame::SystemText(dwStatus);
        if (!text)
            return query;
        query.reports.push_back(*std::move(text));
    }
    // The table function may write as many bytes as the size says, never more than the block holds.
    if (ulSize > buffer.Capacity() && !buffer.Allocate(ulSize))
        return query;

    dwStatus = pfnGetIpNetTable(buffer.Table(), &ulSize, FALSE);
    if (dwStatus != NO_ERROR) {
        // Every failed fetch is said: an empty MAC alone would read as "no such neighbour".
        std::optional<std::string> known = KnownStatusText(dwStatus);
        query.reports.push_back(known ? *std::move(known) : frame::StatusReport(dwStatus));
        return query;
    }

    if (const std::optional<MIB_IPNETROW> row = FindNeighbour(buffer, ulSize, ws::inet_addr(strIP.c_str())))
        query.mac = frame::MacText(row->bPhysAddr);
    return query;
}

}  // namespace remote_lookup
