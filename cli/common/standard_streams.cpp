// Closed standard descriptors reopened so that writes to them fail instead of reaching a socket.
#include "cli/common/standard_streams.h"

#include "cli/common/printable.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace cli {
namespace {

constexpr std::size_t kSubjectLimit = 64;
constexpr std::size_t kMessageLimit = 2048;

void writeLine(std::string line)
{
    line.push_back('\n');
    (void)std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

void writeMessage(const char* program, std::string_view message)
{
    writeLine(std::string(program) + ": " + printable(message, kMessageLimit));
}

void writeMessage(const char* program, std::string_view subject, std::string_view message)
{
    writeLine(std::string(program) + ": " + printable(subject, kSubjectLimit) + ": " + printable(message, kMessageLimit));
}

bool guardStandardDescriptors()
{
    static constexpr int kModes[] = {O_WRONLY, O_RDONLY, O_RDONLY};
    for (int fd = 0; fd < 3; ++fd) {
        // Only EBADF means closed. Going upwards from 0 fills the lower gaps first, which is what
        // makes open return this very number.
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor is this one: those below it are open already.
        const int opened = open("/dev/null", kModes[fd] | O_NOFOLLOW);
        if (opened != fd) {
            if (opened != -1)
                close(opened);
            return false;
        }
    }
    return true;
}

bool writeStandardOutput(const char* program, const char* text)
{
    errno = 0;
    const bool written = std::fputs(text, stdout) >= 0;
    int err = errno;
    // The flush comes first in the condition so that it runs even after a failed fputs; ferror
    // also catches a failure left by an earlier write.
    if (std::fflush(stdout) == 0 && written && !std::ferror(stdout))
        return true;
    // The errno left by fputs wins over that of the flush, and EIO stands in when neither set one,
    // so the message still names a cause.
    if (err == 0)
        err = errno != 0 ? errno : EIO;
    writeMessage(program, std::string("cannot write the output: ") + std::strerror(err));
    return false;
}

int statusAfterMessages(int status)
{
    // The stream's error flag is sticky, so one call after the last message covers the earlier
    // ones too.
    return std::ferror(stderr) ? 2 : status;
}

}  // namespace cli
