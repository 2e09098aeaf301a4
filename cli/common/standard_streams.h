// The three standard descriptors: kept from being taken by a socket or file of ours, and their
// write errors turned into the exit status.
#pragma once

namespace cli {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, in the mode that makes its
// use fail (stdin write-only, stdout and stderr read-only), as the C library does for privileged
// programs. false when one cannot be opened.
[[nodiscard]] bool guardStandardDescriptors();

// Writes text to stdout and flushes it; false with a message on stderr (where one can still be
// seen) when stdout refuses it.
[[nodiscard]] bool writeStandardOutput(const char* program, const char* text);

// status, or 2 when a message to stderr was lost.
[[nodiscard]] int statusAfterMessages(int status);

}  // namespace cli
