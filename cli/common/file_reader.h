// Parts of an open data file read at their offsets with pread, never mapped: a file that another
// process cuts short gives a short read, never a signal.
#pragma once

#include "platform/fd/unique_fd.h"

#include <cstdint>
#include <span>
#include <utility>

namespace cli {

class FileReader {
public:
    // size: what fstat said when the file was opened; no read goes past it.
    FileReader(platform::UniqueFd fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}
    virtual ~FileReader() = default;
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    [[nodiscard]] std::uint64_t size() const { return size_; }
    // Exactly into.size() bytes from offset; false when the part lies past size() or fewer bytes
    // come (the file was cut short since it was opened) or the read fails. Virtual so that a test
    // can change the file between two reads.
    [[nodiscard]] virtual bool read(std::uint64_t offset, std::span<std::uint8_t> into);

private:
    platform::UniqueFd fd_;
    std::uint64_t size_;
};

}  // namespace cli
