// pread until the part is whole, the file ends or a read fails.
#include "cli/common/file_reader.h"

#include <unistd.h>

#include <cerrno>

namespace cli {

bool FileReader::read(std::uint64_t offset, std::span<std::uint8_t> into)
{
    if (offset > size_ || into.size() > size_ - offset)
        return false;
    std::size_t done = 0;
    while (done < into.size()) {
        const ssize_t got = ::pread(fd_.get(), into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace cli
