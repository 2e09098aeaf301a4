// A data file mapped read-only for the lifetime of the object, opened as every data file is.
#pragma once

#include "cli/common/data_file.h"

#include <cstdint>
#include <span>
#include <string>

namespace cli {

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Maps path (openDataFile's checks); on failure returns why, in words, and leaves the object
    // empty. An empty file maps to no bytes. The mapping may still be cut short by another
    // process: read it under a BusGuard.
    [[nodiscard]] std::string open(const std::string& path, std::size_t maxSize = kMaxDataFileSize);

    [[nodiscard]] std::span<const std::uint8_t> bytes() const { return {static_cast<const std::uint8_t*>(data_), size_}; }
    [[nodiscard]] const FileStamp& stamp() const { return stamp_; }

private:
    void release();

    void* data_ = nullptr;
    std::size_t size_ = 0;
    FileStamp stamp_;
};

}  // namespace cli
