// The three standard descriptors: kept from being taken by a socket or file of ours, their
// write errors turned into the exit status, and the one way a message reaches stderr.
#pragma once

#include <string_view>

namespace cli {

// Writes "program: message" to stderr, or "program: subject: message" (subject: the HOST, the
// interface or the file the message is about, cut after 64 bytes). Both go through printable():
// any part may be a name from the command line, an interface, the resolver, the kernel or a file.
void writeMessage(const char* program, std::string_view message);
void writeMessage(const char* program, std::string_view subject, std::string_view message);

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
