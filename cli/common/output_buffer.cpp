// Buffered standard output, written in large pieces.
#include "cli/common/output_buffer.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace cli {
namespace {

constexpr std::size_t kFlushSize = 1 << 16;
constexpr int kPipeSize = 1 << 20;

// A pipe of the default 64 KiB makes every write wait for the reader to drain it; a wider one
// lets a long table go out in a few writes. Fails harmlessly beyond the system's limit.
void widenPipe(std::FILE* stream)
{
    const int fd = ::fileno(stream);
    struct stat status {};
    if (fd >= 0 && ::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode) && ::fcntl(fd, F_GETPIPE_SZ) < kPipeSize)
        (void)::fcntl(fd, F_SETPIPE_SZ, kPipeSize);
}

}  // namespace

OutputBuffer::OutputBuffer(std::FILE* stream) : stream_(stream)
{
    // Room for a flush's worth and the row that passes it, once: growing by doubling would copy
    // it five times and touch twice the pages. Pages are only taken as they are written.
    text_.reserve(kFlushSize + 4096);
}

OutputBuffer::~OutputBuffer()
{
    (void)flush();
}

void OutputBuffer::flushIfLarge()
{
    if (text_.size() >= kFlushSize)
        (void)flush();
}

bool OutputBuffer::flush()
{
    if (!text_.empty() && error_ == 0) {
        if (!written_)
            widenPipe(stream_);
        written_ = true;
        if (std::fwrite(text_.data(), 1, text_.size(), stream_) != text_.size())
            error_ = errno != 0 ? errno : EIO;
    }
    text_.clear();
    if (error_ == 0 && std::fflush(stream_) != 0)
        error_ = errno != 0 ? errno : EIO;
    return error_ == 0;
}

}  // namespace cli
