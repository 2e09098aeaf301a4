// Reading the registries, and packing their prefixes and names.
#include "cli/common/vendor_index_builder.h"

#include "cli/common/ieee_csv.h"
#include "cli/common/vendor_index.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace cli {
namespace {

// Turns registry texts into one index image and stores bytes on disk. readRegistries collects the
// texts and stamps, and notes the files it could not read. buildVendorIndex packs the parsed lines
// into three tables over one shared pool of names, sorts and merges them, hashes the 24-bit table
// and puts the header in front. The layout has to match what VendorIndex reads, down to the hash
// and the order of the tables. writeFileAtomically knows nothing of the format and reports a
// failure as text.
std::uint64_t hexValue(std::string_view hex)
{
    std::uint64_t value = 0;
    for (char c : hex)
        value = value * 16 + static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'A' + 10);
    return value;
}

// The entries in slotCount slots by linear probing; false when a run of occupied slots reaches
// kMaxProbes.
bool hashInto(const std::vector<std::uint64_t>& entries, std::size_t slotCount, std::vector<std::uint64_t>& slots)
{
    slots.assign(slotCount, kEmptySlot);
    for (std::uint64_t entry : entries) {
        std::size_t slot = slotOf(entry >> kPrefixShift, slotCount);
        while (slots[slot] != kEmptySlot)
            slot = (slot + 1) & (slotCount - 1);
        slots[slot] = entry;
    }
    // At most half full, so an empty slot is there to count each run from.
    const std::size_t empty = static_cast<std::size_t>(std::find(slots.begin(), slots.end(), kEmptySlot) - slots.begin());
    std::size_t run = 0;
    for (std::size_t step = 1; step <= slotCount; ++step) {
        run = slots[(empty + step) & (slotCount - 1)] == kEmptySlot ? 0 : run + 1;
        if (run >= kMaxProbes)
            return false;
    }
    return true;
}

}  // namespace

RegistrySources readRegistries(const std::string& directory, int root)
{
    RegistrySources sources;
    for (std::size_t i = 0; i < kRegistryFiles.size(); ++i) {
        FileText file = readDataFile(directory + "/" + kRegistryFiles[i], kMaxDataFileSize, root);
        if (!file.problem.empty()) {
            sources.problems.push_back(std::string(kRegistryFiles[i]) + ": " + file.problem);
            continue;
        }
        sources.texts[i] = std::move(file.text);
        sources.stamps[i] = file.stamp;
    }
    return sources;
}

std::string buildVendorIndex(const RegistrySources& sources)
{
    std::array<std::vector<std::uint64_t>, 3> tables;  // (prefix << 28) | offset
    std::string names;
    std::unordered_map<std::string, std::uint32_t> offsets;
    std::deque<std::string> store;
    const std::uint64_t offsetLimit = kNoName;
    for (std::size_t file = 0; file < kRegistryFiles.size(); ++file) {
        const unsigned bits = kRegistryBits[file];
        const std::size_t table = static_cast<std::size_t>(std::find(kTableBits.begin(), kTableBits.end(), bits)
                                                           - kTableBits.begin());
        std::string_view text = sources.texts[file];
        while (!text.empty()) {
            std::size_t end = text.find('\n');
            if (end == std::string_view::npos)
                end = text.size();
            const std::string_view line = text.substr(0, end);
            text.remove_prefix(end < text.size() ? end + 1 : end);
            store.clear();
            const std::optional<RegistryEntry> entry = parseRegistryLine(line, store);
            if (!entry || entry->assignment.size() * 4 != bits)
                continue;
            const std::string_view name = entry->organization.substr(0, 0xffff);
            auto [known, added] = offsets.try_emplace(std::string(name), static_cast<std::uint32_t>(names.size()));
            if (added) {
                if (names.size() + 2 + name.size() > offsetLimit) {
                    offsets.erase(known);
                    continue;
                }
                names.push_back(static_cast<char>(name.size() & 0xff));
                names.push_back(static_cast<char>(name.size() >> 8));
                names.append(name);
            }
            tables[table].push_back(hexValue(entry->assignment) << kPrefixShift | known->second);
        }
    }
    // Every 24-bit prefix with longer ones under it is marked, and listed when it has no line.
    for (std::size_t table = 0; table < 2; ++table) {
        for (std::uint64_t entry : tables[table])
            tables[2].push_back((entry >> kPrefixShift >> (kTableBits[table] - 24)) << kPrefixShift | kFinerBit | kNoName);
    }
    // Sorted by prefix; of the lines for one prefix, the first one read stays (a stable sort),
    // and a marker only adds its mark.
    const auto prefixOf = [](std::uint64_t entry) { return entry >> kPrefixShift; };
    for (auto& table : tables) {
        std::stable_sort(table.begin(), table.end(),
                         [&](std::uint64_t a, std::uint64_t b) { return prefixOf(a) < prefixOf(b); });
        std::vector<std::uint64_t> merged;
        merged.reserve(table.size());
        for (std::uint64_t entry : table) {
            if (!merged.empty() && prefixOf(merged.back()) == prefixOf(entry)) {
                std::uint64_t& kept = merged.back();
                const bool named = (kept & kOffsetMask) != kNoName;
                kept = (kept & ~kOffsetMask) | (entry & kFinerBit) | (named ? kept & kOffsetMask : entry & kOffsetMask);
                continue;
            }
            merged.push_back(entry);
        }
        table = std::move(merged);
    }
    // The 24-bit prefixes hashed, the table at most half full, and larger while a run of
    // occupied slots is as long as a lookup may probe.
    std::size_t slotCount = 16;
    while (slotCount < 2 * tables[2].size())
        slotCount *= 2;
    std::vector<std::uint64_t> slots;
    while (!hashInto(tables[2], slotCount, slots))
        slotCount *= 2;
    tables[2] = std::move(slots);
    IndexHeader header{};
    header.magic = kIndexMagic;
    header.version = kIndexVersion;
    header.headerSize = sizeof(IndexHeader);
    for (std::size_t i = 0; i < tables.size(); ++i)
        header.counts[i] = static_cast<std::uint32_t>(tables[i].size());
    header.nameBytes = static_cast<std::uint32_t>(names.size());
    header.sources = indexSources(sources.stamps);
    std::string bytes(sizeof header, '\0');
    for (const auto& table : tables)
        bytes.append(reinterpret_cast<const char*>(table.data()), table.size() * sizeof(std::uint64_t));
    bytes.append(names);
    header.totalSize = bytes.size();
    std::memcpy(bytes.data(), &header, sizeof header);
    return bytes;
}

}  // namespace cli
