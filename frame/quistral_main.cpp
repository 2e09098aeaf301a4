// Quistral's one application object; the framework's entry point (afx_main) runs it.
#include "frame/remote_lookup_app.h"

CRemoteLookupApp theApp;
