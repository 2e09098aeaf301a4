// The adapter list dialog with its walk opened to tests: the window and the attached list
// without the walk's own run, so that each test makes the one call itself.
#pragma once

#include "adapter_list/adapter_list_dlg.h"

#include <QStringList>

namespace qntest {

class WalkDlg : public CAdapterListDlg {
public:
    BOOL OnInitDialog() override { return CDialog::OnInitDialog(); }

    using CAdapterListDlg::ListAdapterMacs;
    using CAdapterListDlg::m_lstAdapters;
};

// The lines of a list box, read back through the list box's own messages.
QStringList linesOf(const CListBox& list);

}  // namespace qntest
