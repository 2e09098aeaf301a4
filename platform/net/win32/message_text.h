// The Windows face of the system texts: FormatMessageA and LocalFree are the system's own.
#pragma once

#include "platform/win32/windows_api.h"
