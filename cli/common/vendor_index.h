// The prebuilt vendor index: the registries' prefixes in three sorted tables (36, 28 and 24 bits)
// and a pool of names, in one file that is mapped and answered from without parsing.
//
// Layout (native byte order; the magic tells another order or version apart):
//   header    IndexHeader
//   entries   u64 each, (prefix << 28) | (finer << 27) | name offset; the 36-bit table, then the
//             28-bit one, each sorted by prefix, one entry per prefix; then the 24-bit prefixes
//             hashed into a power of two of slots (linear probing, kEmptySlot where none is), so
//             that a lookup of most addresses reads one slot and one name. finer marks a 24-bit
//             prefix under which longer ones are registered (only then are the sorted tables
//             searched); such a prefix without a name of its own has the offset kNoName
//   names     each a two-byte length, then the text
#pragma once

#include "cli/common/data_file.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace cli {

inline constexpr std::array<char, 8> kIndexMagic{'Q', 'N', 'V', 'N', 'D', 'X', '\0', '\1'};
inline constexpr std::uint32_t kIndexVersion = 3;
inline constexpr unsigned kPrefixShift = 28;
inline constexpr std::uint64_t kFinerBit = std::uint64_t{1} << 27;
inline constexpr std::uint64_t kOffsetMask = kFinerBit - 1;
inline constexpr std::uint64_t kNoName = kOffsetMask;
inline constexpr std::uint64_t kEmptySlot = ~std::uint64_t{0};

// The first slot of a 24-bit prefix in a table of slots (a power of two).
[[nodiscard]] inline std::size_t slotOf(std::uint64_t prefix, std::size_t slots)
{
    return static_cast<std::size_t>((prefix * 0x9e3779b97f4a7c15ull) >> 32) & (slots - 1);
}
// The registry files in the order of IndexHeader::sources, with the bits of their assignments.
inline constexpr std::array<const char*, 4> kRegistryFiles{"oui36.csv", "iab.csv", "mam.csv", "oui.csv"};
inline constexpr std::array<unsigned, 4> kRegistryBits{36, 36, 28, 24};
// The prefix lengths of the tables, longest first: the order in which a lookup tries them.
inline constexpr std::array<unsigned, 3> kTableBits{36, 28, 24};

struct IndexSource {
    std::uint64_t size;
    std::int64_t seconds;
    std::uint32_t nanoseconds;
    std::uint32_t present;
};

struct IndexHeader {
    std::array<char, 8> magic;
    std::uint32_t version;
    std::uint32_t headerSize;
    std::array<std::uint32_t, 3> counts;  // entries of the 36- and 28-bit tables, slots of the 24-bit one
    std::uint32_t nameBytes;
    std::uint64_t totalSize;
    std::array<IndexSource, 4> sources;  // the registry files the index was built from
};
static_assert(sizeof(IndexHeader) % 8 == 0);

// The source files' stamps as the header records them.
[[nodiscard]] std::array<IndexSource, 4> indexSources(const std::array<FileStamp, 4>& stamps);

// A view of index bytes that were checked to be an index; the bytes must outlive it.
class VendorIndex {
public:
    enum class Found { Name, None, Bad };
    struct Answer {
        Found found = Found::None;
        std::string_view name;
    };

    // Checks the magic, the version, and that the header's counts and sizes add up to exactly
    // bytes.size(); the problem in words otherwise. Offsets are checked as they are read.
    [[nodiscard]] bool attach(std::span<const std::uint8_t> bytes, std::string& problem);
    [[nodiscard]] const IndexHeader& header() const { return header_; }
    [[nodiscard]] std::size_t entries() const { return header_.counts[0] + header_.counts[1] + header_.counts[2]; }

    // The name of the longest prefix of the 48-bit address (right-aligned) that the index holds;
    // Bad when an entry points outside the names or a table is out of order there.
    [[nodiscard]] Answer find(std::uint64_t address) const;
    // Starts the loads that find() will wait for on each address (its 24-bit slot, then that
    // slot's name), all of them before any is waited for, so that the misses of a batch overlap
    // instead of following one another. A hint only: it reads the slots, never a name.
    void prefetch(std::span<const std::uint64_t> addresses) const;

private:
    [[nodiscard]] Answer nameAt(std::uint64_t entry) const;
    enum class Search { Found, None, Bad };
    // The entry of prefix in the table of entries [first, first + count); Bad when the table is
    // out of order there.
    [[nodiscard]] Search search(std::size_t first, std::size_t count, std::uint64_t prefix, std::uint64_t& entry) const;

    IndexHeader header_{};
    const std::uint8_t* entries_ = nullptr;
    const std::uint8_t* names_ = nullptr;
};

}  // namespace cli
