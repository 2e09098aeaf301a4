// The "Find Now!" workflow: check the input, resolve the host forward and back, show the results.
#include "remote_lookup/remote_lookup_dlg.h"

#include "platform/net/winsock.h"
#include "remote_lookup/find_note.h"
#include "res/quistral/quistral_resource.h"

#include <cstring>

namespace {

constexpr const char* kSearching = "Searching, Please wait...";
constexpr const char* kNoMatch = "Sorry!,No matches found.\nPlease check your input information and try again.";
constexpr const char* kEmptyHostName = "Please fill in name field with remote computers Host name.";
constexpr const char* kBlankAddress = "Please fill in IP field with remote computers IP.";
constexpr const char* kHostNotFound = "Host not found...";

}  // namespace

BOOL CRemoteLookupDlg::ValidateInput()
{
    UpdateData(TRUE);

    if (GetDlgItem(IDC_HOSTNAME_EDIT)->IsWindowEnabled()) {
        // Not trimmed: blanks alone are a name for the resolver to judge.
        if (m_strHostName.GetLength() == 0) {
            AfxMessageBox(kEmptyHostName, MB_OK);
            return FALSE;
        }
        return TRUE;
    }

    // A partly filled address passes; the control reports what it holds.
    if (m_ipAddress.IsBlank()) {
        AfxMessageBox(kBlankAddress, MB_OK);
        return FALSE;
    }
    return TRUE;
}

void CRemoteLookupDlg::OnFindNow()
{
    if (!ValidateInput())
        return;

    CWnd* pNote = GetDlgItem(IDC_NOTE);
    pNote->SetWindowText(kSearching);

    // The socket layer keeps one host record per thread: after the reverse lookup the kept
    // pointer shows the reverse lookup's name and address.
    ws::hostent* pHost = nullptr;
    bool bRecord = false;
    if (GetDlgItem(IDC_HOSTNAME_EDIT)->IsWindowEnabled()) {
        pHost = ws::gethostbyname(m_strHostName);
        bRecord = pHost != nullptr;
        if (pHost != nullptr && pHost->h_addr_list != nullptr && pHost->h_addr_list[0] != nullptr)
            bRecord = ws::gethostbyaddr(pHost->h_addr_list[0], 4, AF_INET) != nullptr;
    } else {
        DWORD dwAddress = 0;
        m_ipAddress.GetAddress(dwAddress);
        const ws::u_long ulAddress = (ws::ntohl)(dwAddress);
        pHost = ws::gethostbyaddr(reinterpret_cast<const char*>(&ulAddress), 4, AF_INET);
        bRecord = pHost != nullptr;
    }

    // The last error decides; a lookup without a record also fails, since there is nothing to read.
    const int nError = ws::WSAGetLastError();
    if (nError != 0 || !bRecord) {
        if (nError == 0 || nError == ws::WSAHOST_NOT_FOUND) {
            AfxMessageBox(kHostNotFound, MB_OK);
        } else {
            CString strError;
            strError.Format("Error #%ld", static_cast<long>(nError));
            AfxMessageBox(strError, MB_OK);
        }
        pNote->SetWindowText(kNoMatch);
        return;
    }

    if (pHost->h_name != nullptr)
        m_strHost = pHost->h_name;
    if (pHost->h_addr_list != nullptr && pHost->h_addr_list[0] != nullptr) {
        ws::in_addr address{};
        std::memcpy(&address.s_addr, pHost->h_addr_list[0], sizeof(address.s_addr));
        m_strIP = ws::inet_ntoa(address);
    }
    m_strMAC = GetMacAddress(m_strIP);

    // An empty MAC field after the lookup's own boxes is no success to congratulate.
    pNote->SetWindowText(remote_lookup::NoteAfterFind(m_strMAC.str()));
    UpdateData(FALSE);
}
