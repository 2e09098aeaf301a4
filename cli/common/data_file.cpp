// Opening and reading data files defensively; every failure becomes words for the one warning.
#include "cli/common/data_file.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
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

// open(2) of path, or inside root as if it were / (glibc has no openat2 wrapper yet).
int openIn(int root, const std::string& path, int flags)
{
    if (root < 0)
        return ::open(path.c_str(), flags);
    std::string_view inside = path;
    while (inside.starts_with('/'))
        inside.remove_prefix(1);
    const std::string relative = inside.empty() ? std::string(".") : std::string(inside);
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags);
    how.resolve = RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(::syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how));
}

}  // namespace

OpenedFile openDataFile(const std::string& path, std::size_t maxSize, int root)
{
    OpenedFile opened;
    // A look without opening first: opening a FIFO or a device, even without blocking, is not
    // side-effect free.
    const platform::UniqueFd look(openIn(root, path, O_PATH | O_CLOEXEC));
    struct stat seen {};
    if (!look.valid() || fstat(look.get(), &seen) != 0) {
        opened.problem = std::strerror(errno);
        return opened;
    }
    if (!S_ISREG(seen.st_mode)) {
        opened.problem = "not a regular file";
        return opened;
    }
    platform::UniqueFd owned(openIn(root, path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat status {};
    if (!owned.valid() || fstat(owned.get(), &status) != 0) {
        opened.problem = std::strerror(errno);
        return opened;
    }
    if (status.st_dev != seen.st_dev || status.st_ino != seen.st_ino) {
        opened.problem = S_ISREG(status.st_mode) ? "changed while it was read" : "not a regular file";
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
    if (stat(path.c_str(), &status) != 0)
        return {};
    return stampFrom(status);
}

FileText readDataFile(const std::string& path, std::size_t maxSize, int root)
{
    FileText result;
    OpenedFile opened = openDataFile(path, maxSize, root);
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
