// Nembrin's one application object, built by static initialisation before the framework starts.
#include "adapter_list/adapter_list_app.h"

CAdapterListApp theApp;
