// Reading the registries, packing their prefixes and names, and replacing an index in one rename.
#include "cli/common/vendor_index_builder.h"

#include "cli/common/ieee_csv.h"
#include "cli/common/vendor_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <unordered_map>

namespace cli {
namespace {

std::uint64_t hexValue(std::string_view hex)
{
    std::uint64_t value = 0;
    for (char c : hex)
        value = value * 16 + static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'A' + 10);
    return value;
}

// Makes each missing folder of path with mode: a user's cache folder that is not there yet (even
// ~/.cache itself) is made for that user alone, as the XDG base directories ask.
int makeFolders(const std::string& path, unsigned mode)
{
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/')
            continue;
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
            return errno;
    }
    return 0;
}

}  // namespace

RegistrySources readRegistries(const std::string& directory)
{
    RegistrySources sources;
    for (std::size_t i = 0; i < kRegistryFiles.size(); ++i) {
        FileText file = readDataFile(directory + "/" + kRegistryFiles[i]);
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
    // The 24-bit prefixes hashed, the table at most half full.
    std::size_t slotCount = 16;
    while (slotCount < 2 * tables[2].size())
        slotCount *= 2;
    std::vector<std::uint64_t> slots(slotCount, kEmptySlot);
    for (std::uint64_t entry : tables[2]) {
        std::size_t slot = slotOf(prefixOf(entry), slotCount);
        while (slots[slot] != kEmptySlot)
            slot = (slot + 1) & (slotCount - 1);
        slots[slot] = entry;
    }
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

std::optional<std::string> writeFileAtomically(const std::string& path, std::string_view bytes, unsigned folderMode)
{
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        if (const int err = makeFolders(path.substr(0, slash), folderMode))
            return std::string("cannot make ") + path.substr(0, slash) + ": " + std::strerror(err);
    }
    std::string temporary = path + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return "cannot write in " + path.substr(0, slash) + ": " + std::strerror(errno);
    platform::UniqueFd owned(fd);
    const auto fail = [&](const char* what) {
        const int err = errno;
        ::unlink(temporary.c_str());
        return std::string(what) + " " + temporary + ": " + std::strerror(err);
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return fail("cannot write");
        }
        done += static_cast<std::size_t>(wrote);
    }
    if (::fchmod(fd, 0644) != 0)
        return fail("cannot set the mode of");
    owned.reset();
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return fail("cannot rename");
    return std::nullopt;
}

}  // namespace cli
