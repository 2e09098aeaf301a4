// The version block both programs carry: version 1.0.0.1, US English, names derived from the program's.
#pragma once

#include "platform/ui/resources.h"

namespace qntest {

// Fails the running test on every field that differs; `program` is "Quistral" or "Nembrin".
void ExpectProgramVersionBlock(const VersionInfo& version, const char* program);

}  // namespace qntest
