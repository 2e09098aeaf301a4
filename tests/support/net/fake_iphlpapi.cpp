// A stand-in IP Helper module with scripted statuses and records.
#include "tests/support/net/fake_iphlpapi.h"

#include "platform/net/winsock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace qntest {
namespace {

FakeIpHelper* g_live = nullptr;
char g_moduleTag;

HMODULE fakeHandle() { return reinterpret_cast<HMODULE>(&g_moduleTag); }

FakeIpHelper& liveOrDie()
{
    if (g_live == nullptr) {
        std::fprintf(stderr, "FakeIpHelper: entry point called with no fake alive\n");
        std::abort();
    }
    return *g_live;
}

DWORD fakeGetIpNetTable(PMIB_IPNETTABLE table, PULONG size, BOOL order)
{
    return liveOrDie().getIpNetTable(table, size, order);
}

DWORD fakeGetAdaptersInfo(PIP_ADAPTER_INFO info, PULONG length)
{
    return liveOrDie().getAdaptersInfo(info, length);
}

ULONG tableSize(std::size_t rows)
{
    return static_cast<ULONG>(kIpNetTableHeaderSize + rows * sizeof(MIB_IPNETROW));
}

// Writes as many rows as fit in room bytes; sorted by address when asked.
void copyRows(std::vector<MIB_IPNETROW> rows, PMIB_IPNETTABLE table, ULONG room, BOOL order)
{
    if (table == nullptr || room < kIpNetTableHeaderSize)
        return;
    if (order) {
        std::stable_sort(rows.begin(), rows.end(), [](const MIB_IPNETROW& a, const MIB_IPNETROW& b) {
            return (ws::ntohl)(a.dwAddr) < (ws::ntohl)(b.dwAddr);
        });
    }
    const std::size_t fit = (room - kIpNetTableHeaderSize) / sizeof(MIB_IPNETROW);
    const std::size_t count = std::min(fit, rows.size());
    table->dwNumEntries = static_cast<DWORD>(count);
    if (count != 0)
        std::memcpy(table->table, rows.data(), count * sizeof(MIB_IPNETROW));
}

}  // namespace

FakeIpHelper::FakeIpHelper()
{
    g_live = this;
    platform::setModuleLoader(this);
}

FakeIpHelper::~FakeIpHelper()
{
    platform::setModuleLoader(nullptr);
    if (g_live == this)
        g_live = nullptr;
}

FakeIpHelper* FakeIpHelper::live() { return g_live; }

MIB_IPNETROW FakeIpHelper::row(const char* ipv4, std::array<BYTE, 6> mac, DWORD index, DWORD type,
                               DWORD physLen)
{
    MIB_IPNETROW r{};
    r.dwIndex = index;
    r.dwPhysAddrLen = physLen;
    std::copy(mac.begin(), mac.end(), r.bPhysAddr);
    r.dwAddr = static_cast<DWORD>(ws::inet_addr(ipv4));
    r.dwType = type;
    return r;
}

IP_ADAPTER_INFO FakeIpHelper::adapter(std::array<BYTE, 8> address, UINT length, DWORD index,
                                      const char* name)
{
    IP_ADAPTER_INFO a{};
    a.ComboIndex = index;
    std::snprintf(a.AdapterName, sizeof a.AdapterName, "%s", name);
    std::snprintf(a.Description, sizeof a.Description, "%s", name);
    a.AddressLength = length;
    std::copy(address.begin(), address.end(), a.Address);
    a.Index = index;
    a.Type = MIB_IF_TYPE_ETHERNET;
    return a;
}

HMODULE FakeIpHelper::load(const char* name)
{
    if (missingModule || name == nullptr || ::strcasecmp(name, "iphlpapi.dll") != 0)
        return nullptr;
    ++loads;
    ++openCount_;
    return fakeHandle();
}

FARPROC FakeIpHelper::symbol(HMODULE module, const char* name)
{
    symbolsAsked.emplace_back(name != nullptr ? name : "");
    if (module != fakeHandle() || openCount_ == 0 || name == nullptr)
        return nullptr;
    if (std::strcmp(name, "GetIpNetTable") == 0 && !missingGetIpNetTable)
        return reinterpret_cast<FARPROC>(&fakeGetIpNetTable);
    if (std::strcmp(name, "GetAdaptersInfo") == 0 && !missingGetAdaptersInfo)
        return reinterpret_cast<FARPROC>(&fakeGetAdaptersInfo);
    return nullptr;
}

BOOL FakeIpHelper::release(HMODULE module)
{
    if (module != fakeHandle() || openCount_ == 0) {
        ++badFrees;
        return FALSE;
    }
    ++frees;
    --openCount_;
    return TRUE;
}

DWORD FakeIpHelper::getIpNetTable(PMIB_IPNETTABLE table, PULONG size, BOOL order)
{
    const std::size_t call = static_cast<std::size_t>(ipNetCalls++);
    ipNetSizesIn.push_back(size != nullptr ? *size : 0);
    const std::optional<DWORD> forced = call < ipNetStatus.size() ? ipNetStatus[call] : std::nullopt;

    DWORD status = NO_ERROR;
    if (forced) {
        status = *forced;
        if (status == ERROR_INSUFFICIENT_BUFFER && size != nullptr)
            *size = tableSize(rows.size());
        else if (status == NO_ERROR && size != nullptr)
            copyRows(rows, table, *size, order);
    } else if (size == nullptr) {
        status = ERROR_INVALID_PARAMETER;
    } else if (*size < tableSize(rows.size())) {
        *size = tableSize(rows.size());
        status = ERROR_INSUFFICIENT_BUFFER;
    } else if (table == nullptr) {
        status = ERROR_INVALID_PARAMETER;
    } else {
        copyRows(rows, table, *size, order);
    }

    if (call == 0)
        rows.insert(rows.end(), growAfterFirstCall.begin(), growAfterFirstCall.end());
    return status;
}

DWORD FakeIpHelper::getAdaptersInfo(PIP_ADAPTER_INFO info, PULONG length)
{
    ++adapterCalls;
    adapterSizesIn.push_back(length != nullptr ? *length : 0);

    std::size_t filled = 0;
    if (info != nullptr && length != nullptr) {
        filled = std::min<std::size_t>(*length / sizeof(IP_ADAPTER_INFO), adapters.size());
        for (std::size_t i = 0; i < filled; ++i) {
            info[i] = adapters[i];
            info[i].Next = i + 1 < filled ? &info[i + 1] : nullptr;
        }
    }
    if (adaptersStatus)
        return *adaptersStatus;
    if (length == nullptr)
        return ERROR_INVALID_PARAMETER;
    if (adapters.empty())
        return ERROR_NO_DATA;
    if (filled < adapters.size()) {
        if (info == nullptr && *length >= sizeof(IP_ADAPTER_INFO))
            return ERROR_INVALID_PARAMETER;
        *length = static_cast<ULONG>(adapters.size() * sizeof(IP_ADAPTER_INFO));
        return ERROR_BUFFER_OVERFLOW;
    }
    return NO_ERROR;
}

}  // namespace qntest
