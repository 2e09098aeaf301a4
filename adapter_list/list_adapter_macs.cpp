// The adapter walk: one MAC line per adapter record that the IP Helper module reports.
#include "adapter_list/adapter_list_dlg.h"

#include "platform/net/message_text.h"
#include "platform/net/module.h"

#include <cstdint>

namespace {

// The buffer's fixed capacity: the program lists at most this many adapters.
constexpr int kMaxAdapters = 16;

// Releases the module named by the dialog's member when the walk's scope ends.
class ModuleRelease {
public:
    explicit ModuleRelease(const HMODULE& module) : m_module(module) {}
    ~ModuleRelease() { (void)FreeLibrary(m_module); }
    ModuleRelease(const ModuleRelease&) = delete;
    ModuleRelease& operator=(const ModuleRelease&) = delete;

private:
    const HMODULE& m_module;
};

// Owns a text that FormatMessageA allocated.
class SystemText {
public:
    SystemText() = default;
    ~SystemText() { (void)LocalFree(m_psz); }
    SystemText(const SystemText&) = delete;
    SystemText& operator=(const SystemText&) = delete;

    LPSTR receiver() { return reinterpret_cast<LPSTR>(&m_psz); }
    const char* get() const { return m_psz; }

private:
    char* m_psz = nullptr;
};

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

void ReportQueryFailure(DWORD dwStatus)
{
    SystemText text;
    const DWORD dwLength =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM,
                       nullptr, dwStatus, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text.receiver(), 0, nullptr);
    if (dwLength != 0 && text.get() != nullptr) {
        AfxMessageBox(text.get());
        return;
    }
    CString strMessage;
    strMessage.Format("Error #%lu", static_cast<unsigned long>(dwStatus));
    AfxMessageBox(strMessage);
}

}  // namespace

CString CAdapterListDlg::ListAdapterMacs()
{
    CString strLine;

    m_hIpHlpApi = LoadLibraryA("iphlpapi.dll");
    if (m_hIpHlpApi == nullptr) {
        AfxMessageBox("Unable to link to module");
        return strLine;
    }

    DWORD dwStatus = NO_ERROR;
    {
        const ModuleRelease release(m_hIpHlpApi);

        m_pfnGetAdaptersInfo = reinterpret_cast<PFNGETADAPTERSINFO>(GetProcAddress(m_hIpHlpApi, "GetAdaptersInfo"));
        if (m_pfnGetAdaptersInfo == nullptr) {
            AfxMessageBox("Unable to link to module");
            return strLine;
        }

        IP_ADAPTER_INFO adapters[kMaxAdapters]{};
        ULONG ulOutBufLen = sizeof(adapters);
        dwStatus = m_pfnGetAdaptersInfo(&adapters[0], &ulOutBufLen);

        // The records are filled only on success and when more adapters exist than fit.
        if (dwStatus == NO_ERROR || dwStatus == ERROR_BUFFER_OVERFLOW) {
            for (int nRecord = 0; nRecord >= 0; nRecord = NextRecord(adapters[nRecord].Next, adapters, nRecord)) {
                const IP_ADAPTER_INFO* pAdapter = &adapters[nRecord];
                for (int i = 0; i < 6; ++i) {
                    CString strPiece;
                    strPiece.Format("%x", static_cast<unsigned int>(pAdapter->Address[i]));
                    if (strPiece.GetLength() == 1)
                        strPiece = CString("0") + strPiece;
                    if (i < 5)
                        strPiece += " - ";
                    strLine += strPiece;
                }
                (void)m_lstAdapters.AddString(strLine);
                strLine.Empty();
            }
        }
    }

    if (dwStatus == ERROR_BUFFER_OVERFLOW)
        AfxMessageBox("This machine has more than 16 network adapters; only the first 16 are shown.");
    else if (dwStatus != NO_ERROR && dwStatus != ERROR_NO_DATA)
        ReportQueryFailure(dwStatus);

    return strLine;
}
