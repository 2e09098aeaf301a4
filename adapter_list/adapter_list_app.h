// Nembrin's application object: runs the adapter list dialog and ends the program.
#pragma once

#include "platform/ui/afx.h"

class CAdapterListApp : public CWinApp {
public:
    CAdapterListApp();

    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};
