// The adapter query behind ListAdapterMacs: one MAC line per adapter and what to tell the user.
#include "adapter_list/adapter_query.h"

#include "frame/mac_text.h"
#include "frame/module_handle.h"
#include "frame/system_text.h"
#include "platform/iphlpapi/iphlpapi.h"

#include <cstdint>

namespace adapter_list {

namespace {

constexpr const char* kEntryPoint = "GetAdaptersInfo";

// The index of the record that Next names when it is a later record of the buffer, else -1:
// a chain that leaves the buffer, points into a record or runs back would never end safely.
int NextRecord(const IP_ADAPTER_INFO* pNext, const IP_ADAPTER_INFO (&buffer)[kMaxAdapters], int nCurrent)
{
    const auto next = reinterpret_cast<std::uintptr_t>(pNext);
    const auto first = reinterpret_cast<std::uintptr_t>(&buffer[0]);
    if (pNext == nullptr || next < first)
        return -1;
    const std::uintptr_t offset = next - first;
    if (offset % sizeof(IP_ADAPTER_INFO) != 0)
        return -1;
    const std::uintptr_t index = offset / sizeof(IP_ADAPTER_INFO);
    if (index >= std::uintptr_t(kMaxAdapters) || index <= std::uintptr_t(nCurrent))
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
    const DWORD dwStatus = pfnGetAdaptersInfo(&adapters[0], &ulOutBufLen);

    // The records are filled only on success and when more adapters exist than fit.
    if (dwStatus == NO_ERROR || dwStatus == ERROR_BUFFER_OVERFLOW) {
        for (int nRecord = 0; nRecord >= 0; nRecord = NextRecord(adapters[nRecord].Next, adapters, nRecord))
            query.lines.push_back(frame::MacText(adapters[nRecord].Address));
    }

    if (dwStatus == ERROR_BUFFER_OVERFLOW)
        query.reports.emplace_back(kOnlySixteen);
    else if (dwStatus != NO_ERROR && dwStatus != ERROR_NO_DATA)
        query.reports.push_back(frame::StatusReport(dwStatus));
    return query;
}

}  // namespace adapter_list
