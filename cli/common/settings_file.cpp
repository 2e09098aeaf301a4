/*
 * Opens a path once, checks that it leads to a regular file and loads a bounded prefix of it,
 * reporting a failed open through error and a failed read only as shorter text.
 */
#include "cli/common/settings_file.h"

#include "platform/fd/unique_fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace cli {
SettingsFile readSettingsFile(const std::string& path, std::size_t maxSize)
{
    SettingsFile file;
    const platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid()) {
        file.error = errno;
        return file;
    }
    file.regular = ::fstat(fd.get(), &file.status) == 0 && S_ISREG(file.status.st_mode);
    if (!file.regular)
        return file;
    // The size is a snapshot: a file that grows meanwhile is cut here, one that shrinks ends the
    // loop early.
    file.text.resize(std::min<std::size_t>(static_cast<std::size_t>(file.status.st_size), maxSize));
    std::size_t done = 0;
    while (done < file.text.size()) {
        const ssize_t n = ::read(fd.get(), file.text.data() + done, file.text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    file.text.resize(done);
    return file;
}

}  // namespace cli
