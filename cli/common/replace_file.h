// Replacing a file at once, so that a reader sees the old file or the new one, never a part, and
// an interrupted writer leaves nothing behind.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

struct ReplaceOptions {
    // Whether to try an unnamed temporary (O_TMPFILE) first; off, a named one is written at once
    // (what a file system without O_TMPFILE gets).
    bool unnamedTemporary = true;
    // Called with the bytes written and before they take path's name: where a test interrupts.
    std::function<void()> beforeCommit;
};

// Writes bytes to path with mode 0644. The bytes go to an unnamed temporary file that is linked
// in and renamed over path, else to a named one (<name>.tmp.XXXXXX, held by a lock while it is
// written, removed on SIGINT, SIGTERM and SIGHUP); the temporaries that died with their writer
// (unlocked) are removed first. The folder is made (mode) when missing.
// nullopt on success; otherwise why not, in words.
[[nodiscard]] std::optional<std::string> replaceFile(const std::string& path, std::string_view bytes,
                                                     unsigned folderMode, const ReplaceOptions& options = {});

// Makes each missing folder of path with mode: a user's cache or state folder that is not there
// yet (even ~/.cache itself) is made for that user alone, as the XDG base directories ask.
// 0, or the errno of the first failure.
[[nodiscard]] int makeFolders(const std::string& path, unsigned mode);

}  // namespace cli
