// The About box: the program's name, version and licence, opened from the system menu.
#pragma once

#include "platform/ui/afx.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();

protected:
    DECLARE_MESSAGE_MAP()
};
