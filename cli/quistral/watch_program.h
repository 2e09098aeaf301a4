// Running the watch program, which lies beside quistral-cli's modules, in place of quistral-cli.
#pragma once

namespace quistral {

// Replaces this process with the watch program, given the same command line; returns only when
// it cannot (the exit status, after saying why).
[[nodiscard]] int runWatchProgram(char** argv);

}  // namespace quistral
