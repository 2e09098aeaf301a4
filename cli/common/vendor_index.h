// The prebuilt vendor index: the registries' prefixes in three tables (36, 28 and 24 bits) and a
// pool of names, in one file that is answered from without parsing, read in parts or whole.
//
// Layout (native byte order; the magic tells another order or version apart):
//   header    IndexHeader
//   entries   u64 each, (prefix << 28) | (finer << 27) | name offset; the 36-bit table, then the
//             28-bit one, each sorted by prefix, one entry per prefix; then the 24-bit prefixes
//             hashed into a power of two of slots (linear probing, kEmptySlot where none is, no
//             run of occupied slots as long as kMaxProbes), so that a lookup of most addresses
//             reads one slot and one name. finer marks a 24-bit prefix under which longer ones
//             are registered (only then are the sorted tables searched); such a prefix without
//             a name of its own has the offset kNoName
//   names     each a two-byte length, then the text
#pragma once

#include "cli/common/data_file.h"
#include "cli/common/file_reader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cli {

inline constexpr std::array<char, 8> kIndexMagic{'Q', 'N', 'V', 'N', 'D', 'X', '\0', '\1'};
inline constexpr std::uint32_t kIndexVersion = 3;
inline constexpr unsigned kPrefixShift = 28;
inline constexpr std::uint64_t kFinerBit = std::uint64_t{1} << 27;
inline constexpr std::uint64_t kOffsetMask = kFinerBit - 1;
inline constexpr std::uint64_t kNoName = kOffsetMask;
inline constexpr std::uint64_t kEmptySlot = ~std::uint64_t{0};
// Every probe of the 24-bit slots meets an empty slot or its prefix within this many slots; an
// index where one does not is damaged.
inline constexpr std::size_t kMaxProbes = 64;
// A kept index is read in parts for this many lookups (one host, a few adapters), then whole.
inline constexpr std::size_t kLookupsInParts = 64;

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

// Lookups in index bytes that are checked before they are used: made now or a kept file read
// whole, checked whole; a kept file read in parts, each part checked as it is read.
class VendorIndex {
public:
    enum class Found { Name, None, Bad };
    struct Answer {
        Found found = Found::None;
        std::string_view name;
    };

    // Index bytes made now (copied): their header is checked (the magic, the version, the counts
    // and sizes adding up to exactly bytes.size()); the problem in words otherwise.
    [[nodiscard]] bool attach(std::span<const std::uint8_t> bytes, std::string& problem);
    // A kept file: its header is read and checked now (its sizes against file->size()), the rest
    // read as lookups need it, and the whole file after kLookupsInParts of them.
    [[nodiscard]] bool attach(std::unique_ptr<FileReader> file, std::string& problem);
    [[nodiscard]] const IndexHeader& header() const { return header_; }
    [[nodiscard]] std::size_t entries() const { return header_.counts[0] + header_.counts[1] + header_.counts[2]; }

    // The name of the longest prefix of the 48-bit address (right-aligned) that the index holds.
    // Every part is checked as the lookup reads it: a probe stops after kMaxProbes slots, the
    // sorted tables are checked in order before the first search, offsets and lengths must lie
    // within the names. Bad when a part breaks these rules or a read comes back short (the file
    // was cut short): the index is damaged. The name stays valid while the index lives.
    [[nodiscard]] Answer find(std::uint64_t address);

private:
    [[nodiscard]] bool entryAt(std::size_t n, std::uint64_t& entry);
    [[nodiscard]] Answer nameAt(std::uint64_t entry);
    // The 36- and 28-bit tables, one after the other, checked at the first lookup that needs them
    // (and then read whole, when the file is read in parts); false when they are damaged.
    [[nodiscard]] bool sortedTables(const std::uint8_t*& tables);
    // The entry of prefix in the sorted table of count entries at table.
    [[nodiscard]] static bool search(const std::uint8_t* table, std::size_t count, std::uint64_t prefix,
                                     std::uint64_t& entry);
    // Takes bytes as the whole index once its header is checked; the names read in parts stay.
    [[nodiscard]] bool adopt(std::unique_ptr<std::uint8_t[]> bytes, std::size_t size, std::string& problem);
    [[nodiscard]] bool readWhole();

    IndexHeader header_{};
    bool attached_ = false;
    std::unique_ptr<std::uint8_t[]> bytes_;  // the whole index, once it is read whole
    std::size_t size_ = 0;
    std::unique_ptr<FileReader> file_;  // the kept file, while it is read in parts
    std::vector<std::uint8_t> sorted_;  // the sorted tables, read from file_
    bool sortedChecked_ = false;
    std::unordered_map<std::uint64_t, std::string> names_;  // the names read in parts, by offset
    std::size_t lookups_ = 0;
};

}  // namespace cli
