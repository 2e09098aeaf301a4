// Writing through an unnamed temporary (or a locked named one), and the sweep of those that died
// with their writer.
#include "cli/common/replace_file.h"

#include "platform/fd/unique_fd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace cli {
namespace {

constexpr std::array<int, 3> kCleanupSignals = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kSuffixLength = 6;

// The named temporary a signal removes; only the handler reads these.
char gTemporary[PATH_MAX];
volatile std::sig_atomic_t gArmed = 0;
std::array<struct sigaction, kCleanupSignals.size()> gPrevious{};
std::array<bool, kCleanupSignals.size()> gInstalled{};

extern "C" void removeTemporary(int signal)
{
    if (gArmed != 0)
        ::unlink(gTemporary);
    gArmed = 0;
    // The signal, blocked while this runs, reaches what was there before once it returns.
    for (std::size_t i = 0; i < kCleanupSignals.size(); ++i) {
        if (kCleanupSignals[i] == signal)
            ::sigaction(signal, &gPrevious[i], nullptr);
    }
    ::raise(signal);
}

// Blocks the cleanup signals for its lifetime: what happens under it is not cut in two.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int signal : kCleanupSignals)
            sigaddset(&set, signal);
        ::sigprocmask(SIG_BLOCK, &set, &previous_);
    }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_;
};

// Removes the named temporary on the cleanup signals while it lives (a signal ignored stays so).
class RemovalOnSignal {
public:
    explicit RemovalOnSignal(const std::string& path)
    {
        const SignalsHeld held;
        std::memcpy(gTemporary, path.c_str(), path.size() + 1);
        gArmed = 1;
        struct sigaction action {};
        action.sa_handler = removeTemporary;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < kCleanupSignals.size(); ++i) {
            struct sigaction current {};
            ::sigaction(kCleanupSignals[i], nullptr, &current);
            gInstalled[i] = current.sa_handler != SIG_IGN;
            if (gInstalled[i])
                ::sigaction(kCleanupSignals[i], &action, &gPrevious[i]);
        }
    }
    ~RemovalOnSignal()
    {
        const SignalsHeld held;
        gArmed = 0;
        for (std::size_t i = 0; i < kCleanupSignals.size(); ++i) {
            if (gInstalled[i])
                ::sigaction(kCleanupSignals[i], &gPrevious[i], nullptr);
        }
    }
    RemovalOnSignal(const RemovalOnSignal&) = delete;
    RemovalOnSignal& operator=(const RemovalOnSignal&) = delete;
};

std::string temporaryName(const std::string& base)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = base + ".tmp.";
    for (std::size_t i = 0; i < kSuffixLength; ++i)
        name.push_back(kLetters[arc4random_uniform(sizeof kLetters - 1)]);
    return name;
}

bool sameFile(int folder, const std::string& name, int fd)
{
    struct stat named {}, opened {};
    return ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &opened) == 0
           && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

// Removes the temporaries of base in folder whose writer is gone: a live writer holds its lock.
void sweepTemporaries(int folder, const std::string& base)
{
    const int listing = ::dup(folder);
    DIR* dir = listing < 0 ? nullptr : ::fdopendir(listing);
    if (dir == nullptr) {
        if (listing >= 0)
            ::close(listing);
        return;
    }
    const std::string prefix = base + ".tmp.";
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + kSuffixLength || !name.starts_with(prefix))
            continue;
        const platform::UniqueFd fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat status {};
        if (!fd.valid() || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && sameFile(folder, name, fd.get()))
            ::unlinkat(folder, name.c_str(), 0);
    }
    ::closedir(dir);
}

std::string failure(const std::string& what, int err)
{
    return what + ": " + std::strerror(err);
}

}  // namespace

int makeFolders(const std::string& path, unsigned mode)
{
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/')
            continue;
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
            return errno;
    }
    return 0;
}

std::optional<std::string> replaceFile(const std::string& path, std::string_view bytes, unsigned folderMode,
                                       const ReplaceOptions& options)
{
    const std::size_t slash = path.rfind('/');
    const std::string folderPath = slash == std::string::npos ? std::string(".") : slash == 0 ? "/" : path.substr(0, slash);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (const int err = makeFolders(folderPath, folderMode))
        return failure("cannot make " + folderPath, err);
    const platform::UniqueFd folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return failure("cannot open " + folderPath, errno);
    if (folderPath.size() + base.size() + 16 >= sizeof gTemporary)
        return failure("cannot write in " + folderPath, ENAMETOOLONG);
    sweepTemporaries(folder.get(), base);

    platform::UniqueFd fd;
    if (options.unnamedTemporary)
        fd = platform::UniqueFd(::openat(folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644));
    // Without O_TMPFILE here (an older kernel or another file system): a named temporary.
    const bool unnamed = fd.valid();
    if (!unnamed && options.unnamedTemporary && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return failure("cannot write in " + folderPath, errno);
    std::string temporary;
    std::optional<RemovalOnSignal> removal;
    while (!unnamed) {
        temporary = temporaryName(base);
        {
            const SignalsHeld held;
            fd = platform::UniqueFd(
                ::openat(folder.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
            if (fd.valid())
                removal.emplace(folderPath + "/" + temporary);
        }
        if (!fd.valid() && errno == EEXIST)
            continue;
        if (!fd.valid())
            return failure("cannot write in " + folderPath, errno);
        // Locked before anyone could take it for a dead writer's, else (swept between the two)
        // made again.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && sameFile(folder.get(), temporary, fd.get()))
            break;
        removal.reset();
    }
    // Unnamed, it is locked before it gets a name, for the moment it has one.
    if (unnamed && ::flock(fd.get(), LOCK_EX) != 0)
        return failure("cannot lock a file in " + folderPath, errno);
    const auto fail = [&](const std::string& what) {
        const int err = errno;
        if (!temporary.empty())
            ::unlinkat(folder.get(), temporary.c_str(), 0);
        return failure(what, err);
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return fail("cannot write in " + folderPath);
        }
        done += static_cast<std::size_t>(wrote);
    }
    if (::fchmod(fd.get(), 0644) != 0)
        return fail("cannot set the mode of a file in " + folderPath);
    if (options.beforeCommit)
        options.beforeCommit();

    // Linked in and renamed with the signals held, so that no name is left between the two.
    const SignalsHeld held;
    if (unnamed) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
        for (int attempt = 0; temporary.empty() && attempt < 100; ++attempt) {
            const std::string name = temporaryName(base);
            if (::linkat(AT_FDCWD, self.c_str(), folder.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                temporary = name;
            else if (errno != EEXIST)
                return fail("cannot link a file in " + folderPath);
        }
        if (temporary.empty())
            return fail("cannot link a file in " + folderPath);
    }
    if (::renameat(folder.get(), temporary.c_str(), folder.get(), base.c_str()) != 0)
        return fail("cannot rename in " + folderPath);
    temporary.clear();
    removal.reset();
    return std::nullopt;
}

}  // namespace cli
