// The tests' icon resource (ordinal 128).
#pragma once

#include "platform/ui/resources.h"
#include "platform/ui/winuser.h"

extern const IconResource kTestIcon;
