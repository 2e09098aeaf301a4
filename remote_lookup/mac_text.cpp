// The MAC text: six address bytes as lowercase hex pairs joined by " - ".
#include "remote_lookup/mac_text.h"

namespace remote_lookup {

CString FormatMacText(const BYTE* pAddress)
{
    CString strMac;
    for (int i = 0; i < kMacBytes; ++i) {
        CString strByte;
        strByte.Format("%02x", static_cast<unsigned>(pAddress[i]));
        strMac += strByte;
        if (i < kMacBytes - 1)
            strMac += " - ";
    }
    return strMac;
}

}  // namespace remote_lookup
