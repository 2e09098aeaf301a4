// Everything the dialog code uses of the framework.
#pragma once

#include "platform/ui/controls.h"
#include "platform/ui/cstring.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdi.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"
#include "platform/ui/winapp.h"
#include "platform/ui/winuser.h"
#include "platform/ui/wnd.h"
