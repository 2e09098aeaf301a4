// The adapter query behind ListAdapterMacs: one MAC line per adapter and what to tell the user.
#include "adapter_list/adapter_query.h"

#include "frame/mac_text.h"
#include "frame/module_handle.h"
#include "frame/system_text.h"
#include "platform/iphlpapi/iphlpapi.h"

#include <cstdint>
#include <span>
#include <vector>

namespace adapter_list {

namespace {

constexpr const char* kEntryPoint = "GetAdaptersInfo";

// The index of the record that Next names when it is a later record of the buffer, else -1:
// a chain that leaves the buffer, points into a record or runs back would never end safely.
int NextRecord(const IP_ADAPTER_INFO* pNext, std::span<const IP_ADAPTER_INFO> buffer, int nCurrent)
{
    const auto next = reinterpret_cast<std::uintptr_t>(pNext);
    const auto first = reinterpret_cast<std::uintptr_t>(&buffer[0]);
    if (pNext == nullptr || next < first)
        return -1;
    const std::uintptr_t offset = next - first;
    if (offset % sizeof(IP_ADAPTER_INFO) != 0)
        return -1;
    const std::uintptr_t index = offset / sizeof(IP_ADAPTER_INFO);
    if (index >= buffer.size() || index <= std::uintptr_t(nCurrent))
        return -1;
    return int(index);
}

}  // namespace

AdapterQuery QueryAdapterMacs()
{
    AdapterQuery query;

    const frame::ModuleHandle module(frame::kIpHelperModule);
    const auto pfnGetAdaptersInfo = reinterpret_cast<PFNGETADAPTERSINFO>(module.Symbol(kEntryPoint));
    if (pfnGetAdaptersInfo == nullptr) {
        query.reports.emplace_back(frame::kUnableToLink);
        return query;
    }

    IP_ADAPTER_INFO adapters[kMaxAdapters]{};
    ULONG ulOutBufLen = sizeof(adapters);
    DWORD dwStatus = pfnGetAdaptersInfo(&adapters[0], &ulOutBufLen);
    std::span<const IP_ADAPTER_INFO> records(adapters);

    // With more adapters than fit, the system's library writes nothing and says how much room
    // all of them need: they are asked for again in a buffer of that size.
    std::vector<IP_ADAPTER_INFO> all;
    if (dwStatus == ERROR_BUFFER_OVERFLOW) {
        all.resize((std::size_t(ulOutBufLen) + sizeof(IP_ADAPTER_INFO) - 1) / sizeof(IP_ADAPTER_INFO));
        ULONG ulAllLen = static_cast<ULONG>(all.size() * sizeof(IP_ADAPTER_INFO));
        dwStatus = pfnGetAdaptersInfo(all.data(), &ulAllLen);
        records = all;
    }

    // The records are read only when the call that filled them succeeded.
    if (dwStatus == NO_ERROR) {
        int nChained = 0;
        for (int nRecord = records.empty() ? -1 : 0; nRecord >= 0;
             nRecord = NextRecord(records[nRecord].Next, records, nRecord)) {
            if (++nChained <= kMaxAdapters)
                query.lines.push_back(frame::MacText(records[nRecord].Address));
        }
        if (nChained > kMaxAdapters)
            query.reports.emplace_back(kOnlySixteen);
    } else if (dwStatus != ERROR_NO_DATA) {
        // Also a list that grew again between the two calls: its records were never written.
        query.reports.push_back(frame::StatusReport(dwStatus));
    }
    return query;
}

}  // namespace adapter_list
