// Running the watch program, which lies beside quistral-cli's modules, in place of quistral-cli.
#pragma once

#include "platform/packet/raw_sockets.h"

namespace quistral {

// Replaces this process with the watch program, given the same command line and the raw sockets
// opened for it (handOverRawSockets); returns only when it cannot (the exit status, after saying why).
[[nodiscard]] int runWatchProgram(char** argv, platform::packet::RawSockets& raw);

}  // namespace quistral
