// The watch's events as the journal's own entries, with a field for each member, when it runs
// under systemd with its standard output connected to the journal.
#pragma once

#include "cli/common/output_buffer.h"
#include "cli/common/row.h"

#include <string>
#include <string_view>
#include <vector>

namespace quistral {

// Whether standard output is the journal's stream: the device and inode that JOURNAL_STREAM names,
// as systemd sets it for a service whose output it logs.
[[nodiscard]] bool standardOutputIsJournal();

// Sends one entry: message as MESSAGE, at warning priority or at info, with fields (NAME=value).
// 0, or the error of the journal's socket.
[[nodiscard]] int sendToJournal(std::string_view message, bool warning, const std::vector<std::string>& fields);

// The line just rendered into out goes to the journal with the fields of row (of schema), instead
// of to the output. When the journal refuses it, that is said once, refused is set, and the lines
// go to the output from then on.
void journalLine(cli::OutputBuffer& out, bool warning, cli::Schema schema, cli::Row row, bool& refused);

}  // namespace quistral
