// Quistral's application object: starts the socket layer, then runs the main dialog.
#pragma once

#include "platform/ui/afx.h"

class CRemoteLookupApp : public CWinApp {
public:
    CRemoteLookupApp();

    BOOL InitInstance() override;

protected:
    DECLARE_MESSAGE_MAP()
};
