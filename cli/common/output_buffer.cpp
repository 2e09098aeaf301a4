// Buffered standard output and the UTF-8 repair that JSON output needs for names from files.
#include "cli/common/output_buffer.h"

#include "cli/common/utf8.h"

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

bool isAscii(std::string_view text)
{
    // The table path takes names checked once from the index; this sees only the rare others.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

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

std::string validUtf8(std::string_view text)
{
    if (isAscii(text))
        return std::string(text);
    std::string valid;
    valid.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = utf8SequenceLength(text);
        if (length == 0) {
            valid += "\xef\xbf\xbd";
            text.remove_prefix(1);
        } else {
            valid.append(text.substr(0, length));
            text.remove_prefix(length);
        }
    }
    return valid;
}

}  // namespace cli
