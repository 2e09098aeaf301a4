// Checking index bytes and answering lookups from them, every part bounded before it is read.
#include "cli/common/vendor_index.h"

#include <algorithm>
#include <cstring>

namespace cli {
namespace {

// Entry n of the tables that start at entries.
std::uint64_t entryIn(const std::uint8_t* entries, std::size_t n)
{
    std::uint64_t entry;
    // Copied rather than read through a cast pointer, since the tables are plain bytes with no
    // promise of alignment. n is not checked here; callers keep it within the table.
    std::memcpy(&entry, entries + n * sizeof entry, sizeof entry);
    return entry;
}

// The header of an index of size bytes, checked; the problem in words otherwise.
bool checkHeader(const IndexHeader& header, std::uint64_t size, std::string& problem)
{
    if (header.magic != kIndexMagic || header.version != kIndexVersion || header.headerSize != sizeof(IndexHeader)) {
        problem = "not a vendor index of this version";
        return false;
    }
    // Summed in 64 bits, so that even three counts near the 32-bit limit cannot wrap around to a
    // total that matches the file.
    std::uint64_t total = sizeof(IndexHeader);
    for (std::uint32_t count : header.counts)
        total += std::uint64_t{count} * sizeof(std::uint64_t);
    total += header.nameBytes;
    const std::uint32_t slots = header.counts[2];
    // The slot count must be a non-zero power of two because lookups wrap with slots - 1 as a
    // mask: with 12 slots the mask 11 would never reach slots 4 to 7. Names of at most kNoName
    // bytes keep that value from being a real offset.
    if (header.totalSize != size || total != size || header.nameBytes > kNoName || slots == 0
        || (slots & (slots - 1)) != 0) {
        problem = "its sizes do not match the file";
        return false;
    }
    return true;
}

// The sorted tables (at entries) in order, their prefixes and offsets in range.
bool checkSorted(const std::uint8_t* entries, const IndexHeader& header, std::string& problem)
{
    // Entries are numbered through both tables, so the 28-bit table starts at counts[0].
    std::size_t first = 0;
    for (std::size_t table = 0; table < 2; ++table) {
        for (std::size_t n = first; n < first + header.counts[table]; ++n) {
            const std::uint64_t entry = entryIn(entries, n);
            const std::uint64_t prefix = entry >> kPrefixShift;
            // An offset of kNoName fails here too, as nameBytes is never above it: an entry in the
            // sorted tables must have a name.
            if ((entry & kFinerBit) != 0 || (prefix >> kTableBits[table]) != 0
                || (entry & kOffsetMask) >= header.nameBytes) {
                problem = "an entry out of range";
                return false;
            }
            // Equal prefixes are refused along with descending ones, as the binary search relies
            // on strict order. The first entry of each table has no predecessor to compare with.
            if (n > first && prefix <= entryIn(entries, n - 1) >> kPrefixShift) {
                problem = "a table out of order";
                return false;
            }
        }
        first += header.counts[table];
    }
    return true;
}

}  // namespace

std::array<IndexSource, 4> indexSources(const std::array<FileStamp, 4>& stamps)
{
    std::array<IndexSource, 4> sources{};
    for (std::size_t i = 0; i < stamps.size(); ++i) {
        // An absent file keeps its all-zero record, so that two records of absent files compare
        // equal byte for byte, whatever the stamp holds.
        if (stamps[i].present)
            sources[i] = {stamps[i].size, stamps[i].seconds, stamps[i].nanoseconds, 1};
    }
    return sources;
}

bool VendorIndex::attach(std::span<const std::uint8_t> bytes, std::string& problem)
{
    *this = VendorIndex();
    auto copy = std::make_unique_for_overwrite<std::uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), copy.get());
    return adopt(std::move(copy), bytes.size(), problem);
}

bool VendorIndex::adopt(std::unique_ptr<std::uint8_t[]> bytes, std::size_t size, std::string& problem)
{
    if (size < sizeof(IndexHeader)) {
        problem = "shorter than its header";
        return false;
    }
    std::memcpy(&header_, bytes.get(), sizeof header_);
    if (!checkHeader(header_, size, problem))
        return false;
    // Ownership changes only after the header has passed. Dropping file_ is what switches the
    // other methods over to bytes_.
    bytes_ = std::move(bytes);
    size_ = size;
    file_.reset();
    // Checked again in these bytes: the file may have changed in place since its parts were read.
    sortedChecked_ = false;
    attached_ = true;
    return true;
}

bool VendorIndex::attach(std::unique_ptr<FileReader> file, std::string& problem)
{
    *this = VendorIndex();
    std::array<std::uint8_t, sizeof(IndexHeader)> head;
    if (!file->read(0, head)) {
        problem = "shorter than its header";
        return false;
    }
    std::memcpy(&header_, head.data(), sizeof header_);
    if (!checkHeader(header_, file->size(), problem))
        return false;
    file_ = std::move(file);
    attached_ = true;
    return true;
}

bool VendorIndex::readWhole()
{
    const std::size_t size = file_->size();
    auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    std::string problem;
    // The same header as at the start, or the file was changed in place.
    return file_->read(0, std::span(bytes.get(), size)) && std::memcmp(bytes.get(), &header_, sizeof header_) == 0
           && adopt(std::move(bytes), size, problem);
}

bool VendorIndex::entryAt(std::size_t n, std::uint64_t& entry)
{
    const std::uint64_t offset = sizeof(IndexHeader) + n * sizeof entry;
    // From memory without a call: a table's every row looks up one or two entries.
    if (!file_) {
        // The header check covers slots inside the counts; this bound also keeps any other n from
        // reading past the bytes.
        if (offset + sizeof entry > size_)
            return false;
        std::memcpy(&entry, bytes_.get() + offset, sizeof entry);
        return true;
    }
    std::array<std::uint8_t, sizeof entry> raw;
    if (!file_->read(offset, raw))
        return false;
    std::memcpy(&entry, raw.data(), sizeof entry);
    return true;
}

VendorIndex::Answer VendorIndex::nameAt(std::uint64_t entry)
{
    // The mask drops the finer bit as well, so a marked 24-bit entry with a name of its own can be
    // passed as it is.
    const std::uint64_t offset = entry & kOffsetMask;
    // Both length bytes must lie within the names: with 10 name bytes, offset 8 can still hold an
    // empty name and offset 9 cannot.
    if (offset + 2 > header_.nameBytes)
        return {Found::Bad, {}};
    const std::uint64_t at = sizeof(IndexHeader) + entries() * sizeof(std::uint64_t) + offset;
    std::array<std::uint8_t, 2> head;
    // For a file this reads the length bytes into head; for memory it only checks the bound, and
    // the copy follows.
    if (file_ ? !file_->read(at, head) : at + head.size() > size_)
        return {Found::Bad, {}};
    if (!file_)
        std::memcpy(head.data(), bytes_.get() + at, head.size());
    // Low byte first: 0x2c, 0x01 is a length of 300.
    const std::size_t length = head[0] | std::size_t{head[1]} << 8;
    if (offset + 2 + length > header_.nameBytes)
        return {Found::Bad, {}};
    if (!file_)
        return {Found::Name, std::string_view(reinterpret_cast<const char*>(bytes_.get() + at + 2), length)};
    // Kept by offset, so that the view outlives the next lookup.
    auto [name, added] = names_.try_emplace(offset, length, '\0');
    if (added && !file_->read(at + 2, std::span(reinterpret_cast<std::uint8_t*>(name->second.data()), length))) {
        // Without this, the next lookup of the same offset would find the zero-filled string and
        // return it as a name.
        names_.erase(name);
        return {Found::Bad, {}};
    }
    // The length is read from the file each time, the text only once. When they disagree the
    // stored string is left alone, because views given out earlier point into it.
    if (name->second.size() != length)
        return {Found::Bad, {}};
    return {Found::Name, name->second};
}

bool VendorIndex::sortedTables(const std::uint8_t*& tables)
{
    if (!file_)
        tables = bytes_.get() + sizeof(IndexHeader);
    if (!sortedChecked_) {
        std::string problem;
        if (file_) {
            // Read whole, so that a search reads nothing more.
            sorted_.resize((std::size_t{header_.counts[0]} + header_.counts[1]) * sizeof(std::uint64_t));
            if (!file_->read(sizeof(IndexHeader), sorted_))
                return false;
        }
        if (!checkSorted(file_ ? sorted_.data() : tables, header_, problem))
            return false;
        // Set only once both tables have passed, so a failed read or check is tried again by the
        // next search.
        sortedChecked_ = true;
    }
    if (file_)
        tables = sorted_.data();
    return true;
}

bool VendorIndex::search(const std::uint8_t* table, std::size_t count, std::uint64_t prefix, std::uint64_t& entry)
{
    // The first entry whose prefix is not below the one sought.
    std::size_t low = 0;
    std::size_t high = count;
    while (low < high) {
        // For 7 in the prefixes 3, 7, 9: middle 1 is not below 7, so high becomes 1; middle 0 is
        // below, so low becomes 1, and the loop ends at 7.
        const std::size_t middle = low + (high - low) / 2;
        if ((entryIn(table, middle) >> kPrefixShift) < prefix)
            low = middle + 1;
        else
            high = middle;
    }
    // low equals count when every prefix is smaller or the table is empty; tested first, since
    // there is no entry to read there.
    if (low == count || (entryIn(table, low) >> kPrefixShift) != prefix)
        return false;
    entry = entryIn(table, low);
    return true;
}

VendorIndex::Answer VendorIndex::find(std::uint64_t address)
{
    // Counted only while reading in parts, so the 65th lookup loads the whole file. If that fails,
    // this and every later lookup answers Bad, but names_ stays and earlier views remain valid.
    if (file_ && ++lookups_ > kLookupsInParts && !readWhole()) {
        file_.reset();
        attached_ = false;
    }
    if (!attached_)
        return {Found::Bad, {}};
    const std::size_t longer = std::size_t{header_.counts[0]} + header_.counts[1];
    const std::size_t slots = header_.counts[2];
    // The 24-bit prefix's slot first: most addresses have no longer prefix to look for.
    const std::uint64_t prefix = address >> 24;
    std::uint64_t entry = kEmptySlot;
    for (std::size_t probe = 0, slot = slotOf(prefix, slots);; ++probe, slot = (slot + 1) & (slots - 1)) {
        // The second limit ends the search after one full round in a table with fewer than
        // kMaxProbes slots, where a full table would otherwise be walked again.
        if (probe == kMaxProbes || probe == slots || !entryAt(longer + slot, entry))
            return {Found::Bad, {}};
        if (entry == kEmptySlot || (entry >> kPrefixShift) == prefix)
            break;
    }
    // An empty slot settles the longer prefixes too, as each of them has its 24-bit prefix marked
    // in this table.
    if (entry == kEmptySlot)
        return {Found::None, {}};
    if (entry & kFinerBit) {
        const std::uint8_t* table = nullptr;
        if (!sortedTables(table))
            return {Found::Bad, {}};
        // Longest first: 0xaabbcc123456 is sought as 0xaabbcc123, then as 0xaabbcc1. If neither is
        // there, the 24-bit entry found above decides.
        for (std::size_t t = 0; t < 2; ++t) {
            std::uint64_t finer = 0;
            if (search(table, header_.counts[t], address >> (48 - kTableBits[t]), finer))
                return nameAt(finer);
            table += std::size_t{header_.counts[t]} * sizeof(std::uint64_t);
        }
    } else if ((entry & kOffsetMask) == kNoName) {
        // Only a prefix with longer ones under it is listed without a name.
        return {Found::Bad, {}};
    }
    // Longer prefixes exist under this one, but none covers the address, and the 24-bit prefix has
    // no name to fall back on.
    if ((entry & kOffsetMask) == kNoName)
        return {Found::None, {}};
    return nameAt(entry);
}

}  // namespace cli
