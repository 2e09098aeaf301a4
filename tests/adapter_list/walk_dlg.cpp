// Reading a list box back for the tests of the adapter list.
#include "walk_dlg.h"

namespace qntest {

QStringList linesOf(const CListBox& list)
{
    QStringList lines;
    const int count = list.GetCount();
    for (int i = 0; i < count; ++i) {
        CString text;
        list.GetText(i, text);
        lines << QString::fromUtf8(text.GetString());
    }
    return lines;
}

}  // namespace qntest
