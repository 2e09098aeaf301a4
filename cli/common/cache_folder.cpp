// Checking the owner and mode of each folder that holds or would hold the index.
#include "cli/common/cache_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace cli {
namespace {

std::string parentOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The problem of one existing folder; missing when it is not there. A folder that only gets a
// new folder made in it (parent) may be a sticky one such as /tmp, where nobody else can take
// away or rename what is made: one made there before ours fails its own check at the next run.
std::string folderProblem(const std::string& path, bool& missing, bool parent = false)
{
    missing = false;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        missing = errno == ENOENT;
        return missing ? std::string() : path + ": " + std::strerror(errno);
    }
    if (!S_ISDIR(status.st_mode))
        return path + " is not a folder";
    if (status.st_uid != ::geteuid() && status.st_uid != 0)
        return path + " belongs to another user";
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !(parent && (status.st_mode & S_ISVTX) != 0))
        return path + " can be written by others";
    return {};
}

}  // namespace

std::string cacheFolderProblem(const std::string& folder, const std::string& anchor)
{
    bool missing = false;
    std::string at = anchor;
    std::string problem = folderProblem(at, missing);
    // A missing anchor would be made in the nearest folder above it that exists.
    while (missing && at != "/") {
        at = parentOf(at);
        problem = folderProblem(at, missing, true);
    }
    if (!problem.empty() || at != anchor)
        return problem;
    for (std::size_t end = anchor.size(); end < folder.size();) {
        std::size_t next = folder.find('/', end + 1);
        if (next == std::string::npos)
            next = folder.size();
        if (next > end + 1) {
            problem = folderProblem(folder.substr(0, next), missing);
            if (!problem.empty() || missing)
                return problem;
        }
        end = next;
    }
    return {};
}

UserCache userFolder(const char* variable, const char* underHome)
{
    const char* xdg = std::getenv(variable);
    if (xdg != nullptr && xdg[0] == '/') {
        std::string folder = std::string(xdg) + "/quistral-nembrin";
        return {folder, cacheFolderProblem(folder, xdg)};
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/')
        return {{}, std::string("neither ") + variable + " nor HOME is set"};
    std::string folder = std::string(home) + "/" + underHome + "/quistral-nembrin";
    struct stat status {};
    if (::stat(home, &status) != 0)
        return {folder, std::string("HOME (") + home + "): " + std::strerror(errno)};
    if (status.st_uid != ::geteuid())
        return {folder, std::string("HOME (") + home + ") is not this user's own"};
    return {folder, cacheFolderProblem(folder, home)};
}

UserCache userVendorCache()
{
    return userFolder("XDG_CACHE_HOME", ".cache");
}

}  // namespace cli
