// A read-only file mapped into memory for the lifetime of the object.
#pragma once

#include <string>
#include <string_view>

namespace cli {

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Maps path; on failure returns errno and leaves the object empty. An empty file maps to
    // empty text.
    [[nodiscard]] int open(const std::string& path);

    [[nodiscard]] std::string_view text() const { return {static_cast<const char*>(data_), size_}; }

private:
    void release();

    void* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace cli
