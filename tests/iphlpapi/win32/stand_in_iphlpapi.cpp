// A stand-in for the system's iphlpapi.dll, loaded under Wine through a DLL override from the
// test's own folder. QN_STAND_IN names the scenario it plays; it behaves as the system's library
// does (no kept rows, nothing written on overflow), with statuses and rows from the scenario.
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Calls since the library was loaded; the queries load it anew each time.
int g_tableCalls = 0;
int g_adapterCalls = 0;

std::string scenario()
{
    char name[64] = {};
    const DWORD length = GetEnvironmentVariableA("QN_STAND_IN", name, sizeof name);
    return length > 0 && length < sizeof name ? std::string(name, length) : std::string();
}

MIB_IPNETROW row(BYTE last, DWORD type, DWORD length, BYTE macLast)
{
    MIB_IPNETROW r{};
    r.dwIndex = 1;
    r.dwPhysAddrLen = length;
    const BYTE mac[6] = {0x02, 0x4e, 0x00, 0x00, 0x00, macLast};
    if (macLast != 0)
        std::memcpy(r.bPhysAddr, mac, sizeof mac);
    const BYTE address[4] = {192, 0, 2, last};
    std::memcpy(&r.dwAddr, address, sizeof address);
    r.dwType = type;
    return r;
}

// 192.0.2.7: an unresolved row as Wine reports it (dynamic, zeros), an invalid one, then the answer.
std::vector<MIB_IPNETROW> rowsOf(const std::string& name, int call)
{
    std::vector<MIB_IPNETROW> rows = {row(7, MIB_IPNET_TYPE_DYNAMIC, 6, 0), row(7, MIB_IPNET_TYPE_INVALID, 6, 0x99),
                                      row(8, MIB_IPNET_TYPE_DYNAMIC, 6, 0x08), row(7, MIB_IPNET_TYPE_DYNAMIC, 6, 0x07)};
    if (name == "table-grows" && call > 0)
        rows.push_back(row(9, MIB_IPNET_TYPE_DYNAMIC, 6, 0x09));
    return rows;
}

DWORD fill(PMIB_IPNETTABLE table, PULONG size, const std::vector<MIB_IPNETROW>& rows)
{
    const ULONG needed = static_cast<ULONG>(sizeof(DWORD) + rows.size() * sizeof(MIB_IPNETROW));
    if (size == nullptr)
        return ERROR_INVALID_PARAMETER;
    if (table == nullptr || *size < needed) {
        *size = needed;
        return ERROR_INSUFFICIENT_BUFFER;
    }
    table->dwNumEntries = static_cast<DWORD>(rows.size());
    std::memcpy(table->table, rows.data(), rows.size() * sizeof(MIB_IPNETROW));
    *size = needed;
    return NO_ERROR;
}

int adapterCount(const std::string& name, int call)
{
    if (name == "adapters-none")
        return 0;
    if (name == "adapters-17")
        return 17;
    if (name == "adapters-grow")
        return call == 0 ? 17 : 18;
    return 2;
}

}  // namespace

extern "C" __declspec(dllexport) DWORD WINAPI GetIpNetTable(PMIB_IPNETTABLE table, PULONG size, BOOL)
{
    const std::string name = scenario();
    const int call = g_tableCalls++;
    if (name == "probe-not-supported" && call == 0)
        return ERROR_NOT_SUPPORTED;
    if (name == "probe-invalid-parameter" && call == 0)
        return ERROR_INVALID_PARAMETER;
    if (name == "fetch-failed" && call == 1)
        return ERROR_GEN_FAILURE;
    return fill(table, size, rowsOf(name, call));
}

extern "C" __declspec(dllexport) DWORD WINAPI GetAdaptersInfo(PIP_ADAPTER_INFO info, PULONG size)
{
    const std::string name = scenario();
    const int call = g_adapterCalls++;
    if (size == nullptr || name == "adapters-invalid-parameter")
        return ERROR_INVALID_PARAMETER;
    const int count = adapterCount(name, call);
    if (count == 0)
        return ERROR_NO_DATA;
    const ULONG needed = static_cast<ULONG>(count * sizeof(IP_ADAPTER_INFO));
    if (info == nullptr || *size < needed) {
        // The system's library writes nothing when the records do not fit.
        *size = needed;
        return ERROR_BUFFER_OVERFLOW;
    }
    std::memset(info, 0, needed);
    for (int i = 0; i < count; ++i) {
        info[i].Next = i + 1 < count ? &info[i + 1] : nullptr;
        info[i].Index = DWORD(i + 1);
        info[i].Type = MIB_IF_TYPE_ETHERNET;
        info[i].AddressLength = 6;
        const BYTE address[6] = {0x02, 0x4e, 0x00, 0x00, 0x00, BYTE(i)};
        std::memcpy(info[i].Address, address, sizeof address);
    }
    return NO_ERROR;
}
