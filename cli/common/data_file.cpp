// Opening and reading data files defensively; every failure becomes words for the one warning.
#include "cli/common/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace cli {
namespace {

FileStamp stampFrom(const struct stat& status)
{
    FileStamp stamp;
    stamp.size = static_cast<std::uint64_t>(status.st_size);
    stamp.seconds = status.st_mtim.tv_sec;
    stamp.nanoseconds = static_cast<std::uint32_t>(status.st_mtim.tv_nsec);
    stamp.present = true;
    return stamp;
}

}  // namespace

OpenedFile openDataFile(const std::string& path, std::size_t maxSize)
{
    OpenedFile opened;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        opened.problem = errno == ELOOP ? "not a regular file" : std::strerror(errno);
        return opened;
    }
    platform::UniqueFd owned(fd);
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        opened.problem = std::strerror(errno);
        return opened;
    }
    if (!S_ISREG(status.st_mode)) {
        opened.problem = "not a regular file";
        return opened;
    }
    if (status.st_size < 0 || static_cast<std::uint64_t>(status.st_size) > maxSize) {
        opened.problem = "too large to be a registry file (" + std::to_string(status.st_size) + " bytes)";
        return opened;
    }
    opened.stamp = stampFrom(status);
    opened.fd = std::move(owned);
    return opened;
}

FileStamp stampOf(const std::string& path)
{
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0)
        return {};
    return stampFrom(status);
}

FileText readDataFile(const std::string& path, std::size_t maxSize)
{
    FileText result;
    OpenedFile opened = openDataFile(path, maxSize);
    if (!opened.fd.valid()) {
        result.problem = std::move(opened.problem);
        return result;
    }
    result.stamp = opened.stamp;
    const std::size_t expected = static_cast<std::size_t>(opened.stamp.size);
    // One byte more than fstat said, so that a file that grew is noticed too.
    result.text.resize(expected + 1);
    std::size_t used = 0;
    while (used < result.text.size()) {
        const ssize_t got = ::read(opened.fd.get(), result.text.data() + used, result.text.size() - used);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            result.problem = std::strerror(errno);
            result.text.clear();
            return result;
        }
        if (got == 0)
            break;
        used += static_cast<std::size_t>(got);
    }
    if (used != expected) {
        result.problem = "changed while it was read";
        result.text.clear();
        return result;
    }
    result.text.resize(used);
    return result;
}

}  // namespace cli
