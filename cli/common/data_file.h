// Data files (the registry's CSV files, the vendor index) opened so that nothing in the file
// system can stall or crash the tool: without blocking, regular files only (a symbolic link
// counts as what it leads to), of a bounded size.
#pragma once

#include "platform/fd/unique_fd.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace cli {

// Larger than any registry file (the largest is a few megabytes) by far; anything larger is not one.
inline constexpr std::size_t kMaxDataFileSize = 64u << 20;

// What identifies one version of a file: its size and modification time.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
    bool present = false;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

struct OpenedFile {
    platform::UniqueFd fd;
    FileStamp stamp;
    std::string problem;  // why it cannot be used, in words; empty when fd is valid
};

// Opens path read-only with O_NONBLOCK | O_CLOEXEC once an O_PATH look at what it leads to (which
// opens nothing) found a regular file of at most maxSize bytes; the stamp is the opened file's. A
// FIFO, a terminal, a device or a directory, or a link to one, gives a problem instead ("not a
// regular file"). With root (a folder's descriptor), path is taken inside that folder as if it
// were /, absolute symbolic links included (RESOLVE_IN_ROOT), as for an installation in DPKG_ROOT.
[[nodiscard]] OpenedFile openDataFile(const std::string& path, std::size_t maxSize = kMaxDataFileSize,
                                      int root = -1);

// The stamp of what path leads to without opening it (stat); present false when it does not exist.
[[nodiscard]] FileStamp stampOf(const std::string& path);

struct FileText {
    std::string text;
    FileStamp stamp;
    std::string problem;  // empty when text holds the whole file
};

// The whole file through read(), never mapped: a file cut short while it is read gives a problem
// ("changed while it was read"), never a signal.
[[nodiscard]] FileText readDataFile(const std::string& path, std::size_t maxSize = kMaxDataFileSize, int root = -1);

}  // namespace cli
