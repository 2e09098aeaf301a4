// GetMacAddress: the MAC text that the local neighbour table records for one IPv4 address text.
#include "remote_lookup/remote_lookup_dlg.h"

#include "remote_lookup/mac_query.h"

CString CRemoteLookupDlg::GetMacAddress(CString strIP)
{
    const remote_lookup::MacQuery query = remote_lookup::QueryMacAddress(strIP.str());
    for (const std::string& strReport : query.reports)
        AfxMessageBox(strReport.c_str(), MB_OK);
    return CString(query.mac);
}
