// SIGINT and SIGTERM as a request to stop, for the modes that run until interrupted: each loop
// looks at the request and ends with what it has.
#pragma once

namespace quistral {

// Catches both signals from now on (restarting interrupted writes; a wait such as poll still ends).
void catchStopSignals();

// The signal that asked to stop, or 0.
[[nodiscard]] int stopSignal();

}  // namespace quistral
