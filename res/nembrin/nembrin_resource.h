// Resource identifiers of Nembrin's own resources; the shared ones are in frame_resource.h.
#pragma once

#include "res/common/frame_resource.h"

inline constexpr int IDC_ADAPTER_LIST = 1001;

// Nembrin's main dialog template, for tests that check it.
extern const DialogTemplate kNembrinMainDialog;
extern const VersionInfo kNembrinVersion;
