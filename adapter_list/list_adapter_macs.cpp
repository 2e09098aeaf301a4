// ListAdapterMacs: the adapter query's lines go into the list, then its messages are shown.
#include "adapter_list/adapter_list_dlg.h"

#include "adapter_list/adapter_query.h"

CString CAdapterListDlg::ListAdapterMacs()
{
    const adapter_list::AdapterQuery query = adapter_list::QueryAdapterMacs();
    // The list has no sort style: each line goes after the ones already there.
    for (const std::string& strLine : query.lines)
        (void)m_lstAdapters.AddString(strLine.c_str());
    for (const std::string& strReport : query.reports)
        AfxMessageBox(strReport.c_str());
    return CString();
}
