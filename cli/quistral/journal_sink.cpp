// Through libsystemd's sd_journal_sendv, which the watch program alone links, so that quistral-cli
// itself loads no more than before.
#include "cli/quistral/journal_sink.h"

#include "cli/common/standard_streams.h"
#include "cli/quistral/event_fields.h"

#include <sys/stat.h>
#include <unistd.h>
#include <sys/uio.h>
#include <syslog.h>
// The source's own place is no field of an event.
#define SD_JOURNAL_SUPPRESS_LOCATION
#include <systemd/sd-journal.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quistral {

// Tells whether standard output leads to the journal, and turns a rendered line into a journal
// entry with its own fields. For each line the caller holds an output buffer and a refused flag: a
// sent line leaves the buffer, while a refused one stays there for the ordinary output, and the
// flag keeps later lines from being tried.
bool standardOutputIsJournal()
{
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (stream == nullptr)
        return false;
    std::uintmax_t device = 0;
    std::uintmax_t inode = 0;
    int end = 0;
    // The %n adds nothing to the count of 2, but records where parsing stopped: "8:1234" passes,
    // "8:1234x" does not.
    if (std::sscanf(stream, "%" SCNuMAX ":%" SCNuMAX "%n", &device, &inode, &end) != 2 || stream[end] != '\0')
        return false;
    struct stat status {};
    return ::fstat(STDOUT_FILENO, &status) == 0 && status.st_dev == device && status.st_ino == inode;
}

int sendToJournal(std::string_view message, bool warning, const std::vector<std::string>& fields)
{
    std::string text = "MESSAGE=";
    text.append(message);
    std::string priority = "PRIORITY=" + std::to_string(warning ? LOG_WARNING : LOG_INFO);
    std::string identifier = "SYSLOG_IDENTIFIER=quistral-cli";
    std::vector<iovec> parts;
    parts.reserve(fields.size() + 3);
    // The parts only point into these three strings and into fields, so all must outlive the send.
    for (std::string* part : {&text, &priority, &identifier})
        parts.push_back({part->data(), part->size()});
    for (const std::string& field : fields)
        parts.push_back({const_cast<char*>(field.data()), field.size()});
    const int sent = sd_journal_sendv(parts.data(), static_cast<int>(parts.size()));
    return sent < 0 ? -sent : 0;
}

void journalLine(cli::OutputBuffer& out, bool warning, cli::Schema schema, cli::Row row, bool& refused)
{
    if (refused)
        return;
    // Only the view loses its newlines; the buffer keeps the full line in case the journal refuses
    // it.
    std::string_view line = out.text();
    while (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    if (const int error = sendToJournal(line, warning, eventFields(schema, row))) {
        refused = true;
        cli::writeMessage("quistral-cli", std::string("cannot write to the journal (") + std::strerror(error)
                                              + "): events go to the standard output");
        return;
    }
    // Reached only after a successful send, or the line would be lost.
    out.discardPending();
}

}  // namespace quistral
