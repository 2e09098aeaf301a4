// GetMacAddress: the MAC text that the local neighbour table records for one IPv4 address text.
#include "remote_lookup/remote_lookup_dlg.h"

#include "platform/net/module.h"
#include "platform/net/winsock.h"
#include "remote_lookup/ip_net_table.h"
#include "remote_lookup/mac_text.h"
#include "remote_lookup/platform_handles.h"

namespace {

constexpr const char* kLoopbackAddress = "127.0.0.1";
constexpr const char* kLoopbackRefusal =
    "Can't return local MAC address! Use 'Nembrin' from 'quistral-nembrin' instead.";
constexpr const char* kModuleName = "iphlpapi.dll";
constexpr const char* kEntryPoint = "GetIpNetTable";
constexpr const char* kUnableToLink = "Unable to link to module";
constexpr const char* kNotSupported =
    "This function is not supported on the operating system in use on the local system.";
constexpr const char* kInvalidParameter = "unable to write to memory.";

// Shows the message for the statuses that have one of their own; true when it did.
bool ReportKnownStatus(DWORD dwStatus)
{
    if (dwStatus == ERROR_NOT_SUPPORTED) {
        AfxMessageBox(kNotSupported, MB_OK);
        return true;
    }
    if (dwStatus == ERROR_INVALID_PARAMETER) {
        AfxMessageBox(kInvalidParameter, MB_OK);
        return true;
    }
    return false;
}

}  // namespace

CString CRemoteLookupDlg::GetMacAddress(CString strIP)
{
    CString strResult;

    // The local machine's own addresses are Nembrin's job.
    if (strIP == kLoopbackAddress)
        return CString(kLoopbackRefusal);

    m_hIpHlpApi = LoadLibraryA(kModuleName);
    // A null handle must not reach the symbol lookup, which would search the program itself.
    m_pfnGetIpNetTable = m_hIpHlpApi != nullptr
        ? reinterpret_cast<PFNGETIPNETTABLE>(GetProcAddress(m_hIpHlpApi, kEntryPoint))
        : nullptr;
    if (m_hIpHlpApi == nullptr) {
        AfxMessageBox(kUnableToLink, MB_OK);
        return strResult;
    }
    const remote_lookup::ModuleHandle module(m_hIpHlpApi);
    if (m_pfnGetIpNetTable == nullptr) {
        AfxMessageBox(kUnableToLink, MB_OK);
        return strResult;
    }

    // The first call, with size 0, learns the size the table needs.
    ULONG ulSize = 0;
    remote_lookup::IpNetTableBuffer buffer;
    if (!buffer.Allocate(sizeof(MIB_IPNETTABLE)))
        return strResult;
    DWORD dwStatus = m_pfnGetIpNetTable(buffer.Table(), &ulSize, FALSE);
    if (dwStatus == ERROR_INSUFFICIENT_BUFFER) {
        if (!buffer.Allocate(ulSize))
            return strResult;
    } else if (dwStatus != NO_ERROR && !ReportKnownStatus(dwStatus)) {
        const remote_lookup::SystemText text(dwStatus);
        if (!text.Has())
            return strResult;
        AfxMessageBox(text.Text(), MB_OK);
    }
    // The table function may write as many bytes as the size says, never more than the block holds.
    if (ulSize > buffer.Capacity() && !buffer.Allocate(ulSize))
        return strResult;

    dwStatus = m_pfnGetIpNetTable(buffer.Table(), &ulSize, FALSE);
    if (dwStatus != NO_ERROR) {
        ReportKnownStatus(dwStatus);
        return strResult;
    }

    const std::optional<MIB_IPNETROW> row = remote_lookup::FindNeighbour(buffer, ulSize, ws::inet_addr(strIP));
    if (row)
        strResult = remote_lookup::FormatMacText(row->bPhysAddr);
    return strResult;
}
