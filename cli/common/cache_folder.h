// Which folders may hold this user's vendor index: as ssh treats its own files, only folders of
// the user's (or root's) that nobody else can write, so that no other user can plant an index or
// swap one in, and root never makes folders in another user's home.
#pragma once

#include <string>

namespace cli {

// Why folder cannot be trusted with the index, in words ("/x/cache can be written by others");
// empty when it can. Every folder from anchor (folder itself or a folder above it) down to
// folder that exists is checked; when anchor is missing, the nearest existing folder above it,
// in which the rest would be made (a sticky one such as /tmp will do).
[[nodiscard]] std::string cacheFolderProblem(const std::string& folder, const std::string& anchor);

struct UserCache {
    std::string folder;   // $XDG_CACHE_HOME/quistral-nembrin, else ~/.cache/quistral-nembrin
    std::string problem;  // why it cannot be used; empty when it can
};

// The user's cache folder, refused when it fails cacheFolderProblem, when neither XDG_CACHE_HOME
// nor HOME is set (relative values count as unset), or when HOME is not the running user's own
// (root with a user's HOME, as sudo -E leaves it).
[[nodiscard]] UserCache userVendorCache();

// The same for another of the user's folders: $variable/quistral-nembrin, else
// ~/underHome/quistral-nembrin ("XDG_STATE_HOME", ".local/state" for the station database).
[[nodiscard]] UserCache userFolder(const char* variable, const char* underHome);

}  // namespace cli
