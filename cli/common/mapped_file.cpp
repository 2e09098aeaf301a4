// mmap of a whole data file, so that a lookup reads only the pages it touches.
#include "cli/common/mapped_file.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace cli {

// Owns one read-only mapping: open() makes it, a move hands it over and leaves the source empty,
// and release() unmaps it. A null data_ means there is nothing to unmap.
MappedFile::~MappedFile()
{
    release();
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)), stamp_(other.stamp_)
{
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept
{
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        stamp_ = other.stamp_;
    }
    return *this;
}

void MappedFile::release()
{
    if (data_ != nullptr)
        munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

std::string MappedFile::open(const std::string& path, std::size_t maxSize)
{
    // The old mapping goes first, so every failure below leaves the object without bytes.
    release();
    OpenedFile opened = openDataFile(path, maxSize);
    if (!opened.fd.valid())
        return opened.problem;
    stamp_ = opened.stamp;
    // mmap refuses a length of zero, so an empty file succeeds without a mapping.
    if (opened.stamp.size == 0)
        return {};
    const auto size = static_cast<std::size_t>(opened.stamp.size);
    void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, opened.fd.get(), 0);
    if (data == MAP_FAILED)
        return std::strerror(errno);
    data_ = data;
    size_ = size;
    return {};
}

}  // namespace cli
