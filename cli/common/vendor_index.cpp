// Checking index bytes and answering lookups from them, every offset bounded before it is read.
#include "cli/common/vendor_index.h"

#include <cstring>

namespace cli {
namespace {

std::uint64_t entryAt(const std::uint8_t* entries, std::size_t n)
{
    std::uint64_t entry;
    std::memcpy(&entry, entries + n * sizeof entry, sizeof entry);
    return entry;
}

}  // namespace

std::array<IndexSource, 4> indexSources(const std::array<FileStamp, 4>& stamps)
{
    std::array<IndexSource, 4> sources{};
    for (std::size_t i = 0; i < stamps.size(); ++i) {
        if (stamps[i].present)
            sources[i] = {stamps[i].size, stamps[i].seconds, stamps[i].nanoseconds, 1};
    }
    return sources;
}

bool VendorIndex::attach(std::span<const std::uint8_t> bytes, std::string& problem)
{
    entries_ = names_ = nullptr;
    if (bytes.size() < sizeof(IndexHeader)) {
        problem = "shorter than its header";
        return false;
    }
    std::memcpy(&header_, bytes.data(), sizeof header_);
    if (header_.magic != kIndexMagic || header_.version != kIndexVersion || header_.headerSize != sizeof(IndexHeader)) {
        problem = "not a vendor index of this version";
        return false;
    }
    std::uint64_t size = sizeof(IndexHeader);
    for (std::uint32_t count : header_.counts)
        size += std::uint64_t{count} * sizeof(std::uint64_t);
    size += header_.nameBytes;
    const std::uint32_t slots = header_.counts[2];
    if (header_.totalSize != bytes.size() || size != bytes.size() || header_.nameBytes > kNoName || slots == 0
        || (slots & (slots - 1)) != 0) {
        problem = "its sizes do not match the file";
        return false;
    }
    entries_ = bytes.data() + sizeof(IndexHeader);
    names_ = entries_ + entries() * sizeof(std::uint64_t);
    return true;
}

VendorIndex::Answer VendorIndex::nameAt(std::uint64_t entry) const
{
    const std::uint64_t offset = entry & kOffsetMask;
    if (offset + 2 > header_.nameBytes)
        return {Found::Bad, {}};
    const std::uint8_t* at = names_ + offset;
    const std::size_t length = at[0] | std::size_t{at[1]} << 8;
    if (offset + 2 + length > header_.nameBytes)
        return {Found::Bad, {}};
    return {Found::Name, std::string_view(reinterpret_cast<const char*>(at + 2), length)};
}

VendorIndex::Search VendorIndex::search(std::size_t first, std::size_t count, std::uint64_t prefix, std::uint64_t& entry) const
{
    // The first entry whose prefix is not below the one sought.
    std::size_t low = first;
    std::size_t high = first + count;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if ((entryAt(entries_, middle) >> kPrefixShift) < prefix)
            low = middle + 1;
        else
            high = middle;
    }
    if (low == first + count || (entryAt(entries_, low) >> kPrefixShift) != prefix)
        return Search::None;
    // A table out of order would answer wrongly: the neighbours must bracket the match.
    if ((low > first && (entryAt(entries_, low - 1) >> kPrefixShift) >= prefix)
        || (low + 1 < first + count && (entryAt(entries_, low + 1) >> kPrefixShift) <= prefix))
        return Search::Bad;
    entry = entryAt(entries_, low);
    return Search::Found;
}

void VendorIndex::prefetch(std::span<const std::uint64_t> addresses) const
{
    if (entries_ == nullptr)
        return;
    const std::size_t longer = std::size_t{header_.counts[0]} + header_.counts[1];
    const std::size_t slots = header_.counts[2];
    for (std::uint64_t address : addresses)
        __builtin_prefetch(entries_ + (longer + slotOf(address >> 24, slots)) * sizeof(std::uint64_t));
    for (std::uint64_t address : addresses) {
        const std::uint64_t entry = entryAt(entries_, longer + slotOf(address >> 24, slots));
        const std::uint64_t offset = entry & kOffsetMask;
        if (entry != kEmptySlot && (entry >> kPrefixShift) == address >> 24 && offset < header_.nameBytes)
            __builtin_prefetch(names_ + offset);
    }
}

VendorIndex::Answer VendorIndex::find(std::uint64_t address) const
{
    if (entries_ == nullptr)
        return {Found::Bad, {}};
    const std::size_t longer = std::size_t{header_.counts[0]} + header_.counts[1];
    const std::size_t slots = header_.counts[2];
    // The 24-bit prefix's slot first: most addresses have no longer prefix to look for.
    const std::uint64_t prefix = address >> 24;
    std::uint64_t entry = kEmptySlot;
    for (std::size_t probe = 0, slot = slotOf(prefix, slots); probe < slots; ++probe, slot = (slot + 1) & (slots - 1)) {
        const std::uint64_t candidate = entryAt(entries_, longer + slot);
        if (candidate == kEmptySlot || (candidate >> kPrefixShift) == prefix) {
            entry = candidate;
            break;
        }
    }
    if (entry == kEmptySlot)
        return {Found::None, {}};
    if (entry & kFinerBit) {
        std::size_t first = 0;
        for (std::size_t table = 0; table < 2; ++table) {
            std::uint64_t finer = 0;
            const Search found = search(first, header_.counts[table], address >> (48 - kTableBits[table]), finer);
            if (found == Search::Bad)
                return {Found::Bad, {}};
            if (found == Search::Found)
                return nameAt(finer);
            first += header_.counts[table];
        }
    }
    if ((entry & kOffsetMask) == kNoName)
        return {Found::None, {}};
    return nameAt(entry);
}

}  // namespace cli
