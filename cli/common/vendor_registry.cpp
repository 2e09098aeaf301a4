// Lookup of a 48-bit address's maker in the MA-S/IAB (36-bit), MA-M (28-bit) and MA-L (24-bit)
// registries, by searching the mapped files for one key or by reading them all into tables.
#include "cli/common/vendor_registry.h"

#include "cli/common/ieee_csv.h"
#include "cli/common/text_search.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace cli {
namespace {

constexpr std::uint32_t kHasLonger = 1u << (PrefixTable::kValueBits - 1);
constexpr std::uint32_t kNameMask = kHasLonger - 1;

std::size_t tableIndex(unsigned bits)
{
    return bits == 36 ? 0 : bits == 28 ? 1 : 2;
}

// The first bits/4 hex digits of the address, upper case as the registry writes them.
std::string hexKey(std::span<const std::uint8_t> bytes, unsigned bits)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string key;
    for (unsigned nibble = 0; nibble < bits / 4; ++nibble) {
        const std::uint8_t byte = bytes[nibble / 2];
        key.push_back(kHex[nibble % 2 == 0 ? byte >> 4 : byte & 0x0f]);
    }
    return key;
}

std::uint64_t keyValue(std::string_view hex)
{
    std::uint64_t value = 0;
    for (char c : hex)
        value = value * 16 + static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'A' + 10);
    return value;
}

std::uint64_t prefixValue(std::span<const std::uint8_t> bytes, unsigned bits)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 6; ++i)
        value = value << 8 | bytes[i];
    return value >> (48 - bits);
}

// The match at `at` must be the line's second field: nothing before it on the line but a
// registry name without commas or quotes.
bool isAssignmentField(std::string_view text, std::size_t at)
{
    std::size_t start = at;
    while (start > 0 && text[start - 1] != '\n') {
        --start;
        if (text[start] == ',' || text[start] == '"')
            return false;
    }
    return true;
}

// The registry writes its own name in capitals in some lines.
bool isRegistrationAuthority(std::string_view organisation)
{
    constexpr std::string_view kAuthority = "ieee registration authority";
    return organisation.size() == kAuthority.size()
           && std::equal(organisation.begin(), organisation.end(), kAuthority.begin(), [](char a, char b) {
                  return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
              });
}

}  // namespace

VendorRegistry::VendorRegistry(std::string directory)
    : directory_(std::move(directory)),
      files_{{{"oui36.csv", 36, {}}, {"iab.csv", 36, {}}, {"mam.csv", 28, {}}, {"oui.csv", 24, {}}}}
{
}

void VendorRegistry::openFiles()
{
    if (opened_)
        return;
    opened_ = true;
    for (File& file : files_) {
        const int err = file.mapped.open(directory_ + "/" + file.name);
        file.present = err == 0;
        if (err != 0)
            problems_.push_back(std::string(file.name) + ": " + std::strerror(err));
    }
}

void VendorRegistry::loadAll()
{
    openFiles();
    if (loaded_)
        return;
    loaded_ = true;
    for (const File& file : files_) {
        std::string_view text = file.mapped.text();
        PrefixTable& table = tables_[tableIndex(file.bits)];
        while (!text.empty()) {
            std::size_t end = text.find('\n');
            if (end == std::string_view::npos)
                end = text.size();
            const std::string_view line = text.substr(0, end);
            text.remove_prefix(end < text.size() ? end + 1 : end);
            const std::optional<RegistryEntry> entry = parseRegistryLine(line, store_);
            if (!entry || entry->assignment.size() * 4 != file.bits)
                continue;
            const std::uint64_t value = keyValue(entry->assignment);
            // The first line for a prefix wins, as the search finds it.
            const std::optional<std::uint32_t> known = table.find(value);
            if (!known || (*known & kNameMask) == 0)
                table.mark(value, addName(entry->organization));
            if (file.bits != 24)
                tables_[tableIndex(24)].mark(value >> (file.bits - 24), kHasLonger);
        }
    }
}

void VendorRegistry::expectLookups(std::size_t count)
{
    // A search reads up to all four files; reading them into tables costs about as much as a
    // dozen searches.
    constexpr std::size_t kSearchesWorthALoad = 12;
    if (count > kSearchesWorthALoad)
        loadAll();
}

bool VendorRegistry::findInFile(const File& file, const std::string& key, std::string_view& organisation)
{
    const std::string_view text = file.mapped.text();
    const std::string needle = "," + key + ",";
    std::size_t at = 0;
    while ((at = findText(text, needle, at)) != std::string_view::npos) {
        if (isAssignmentField(text, at)) {
            const std::optional<RegistryEntry> entry = parseRegistryLine(lineAround(text, at), store_);
            if (entry && entry->assignment == key) {
                organisation = entry->organization;
                return true;
            }
        }
        ++at;
    }
    return false;
}

std::uint32_t VendorRegistry::addName(std::string_view name)
{
    constexpr std::size_t kLongestName = 0xffff;
    name = name.substr(0, kLongestName);
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
        return c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
    });
    const std::size_t offset = names_.size();
    // Offsets share their word with a flag; files that large are not the registry's.
    if (offset + 3 + name.size() >= kNameMask)
        return 0;
    names_.push_back(static_cast<char>(name.size() & 0xff));
    names_.push_back(static_cast<char>(name.size() >> 8));
    names_.push_back(plain ? '\1' : '\0');
    names_.append(name);
    return static_cast<std::uint32_t>(offset + 1);
}

VendorRegistry::NameView VendorRegistry::nameAt(std::uint32_t value) const
{
    const std::size_t offset = (value & kNameMask) - 1;
    const auto byte = [&](std::size_t i) { return static_cast<std::size_t>(static_cast<unsigned char>(names_[offset + i])); };
    const std::size_t length = byte(0) | byte(1) << 8;
    return {VendorStatus::Found, std::string_view(names_).substr(offset + 3, length), names_[offset + 2] != '\0'};
}

void VendorRegistry::prefetchSlot(const platform::rtnl::MacAddress& address) const
{
    if (loaded_ && address.size() == 6)
        tables_[tableIndex(24)].prefetch(prefixValue(address.bytes(), 24));
}

void VendorRegistry::prefetchName(const platform::rtnl::MacAddress& address) const
{
    if (!loaded_ || address.size() != 6)
        return;
    const std::optional<std::uint32_t> parent = tables_[tableIndex(24)].find(prefixValue(address.bytes(), 24));
    if (parent && (*parent & kNameMask) != 0 && !(*parent & kHasLonger))
        __builtin_prefetch(names_.data() + (*parent & kNameMask) - 1);
}

bool VendorRegistry::hasData() const
{
    return std::any_of(files_.begin(), files_.end(), [](const File& file) { return file.present; });
}

VendorRegistry::NameView VendorRegistry::lookupName(const platform::rtnl::MacAddress& address)
{
    if (address.size() != 6 || address.allZero())
        return {VendorStatus::NotApplicable, {}};
    // A group address may have the local bit set too (33:33:... for IPv6): it is a group first.
    if (address.broadcast())
        return {VendorStatus::Broadcast, {}};
    if (address.multicast())
        return {VendorStatus::Multicast, {}};
    if (address.locallyAdministered())
        return {VendorStatus::LocallyAdministered, {}};
    openFiles();
    if (!hasData())
        return {VendorStatus::NoData, {}};
    const std::span<const std::uint8_t> bytes = address.bytes();
    if (loaded_) {
        const std::optional<std::uint32_t> parent = tables_[tableIndex(24)].find(prefixValue(bytes, 24));
        if (!parent)
            return {VendorStatus::Unregistered, {}};
        if (*parent & kHasLonger) {
            for (unsigned bits : {36u, 28u}) {
                const std::optional<std::uint32_t> longer = tables_[tableIndex(bits)].find(prefixValue(bytes, bits));
                if (longer && (*longer & kNameMask) != 0)
                    return nameAt(*longer);
            }
        }
        if ((*parent & kNameMask) != 0)
            return nameAt(*parent);
        return {VendorStatus::Unregistered, {}};
    }
    // MA-M, MA-S and IAB blocks are carved out of MA-L blocks that the IEEE Registration Authority
    // keeps for itself: in the published files the 24-bit parent of every finer block is either
    // listed under the authority's name or not listed at all. So the MA-L file answers first, and
    // the finer files, a third of the text, are searched only where that answer can be refined;
    // the result is the longest registered prefix's all the same.
    const File& wholeBlocks =
        *std::find_if(files_.begin(), files_.end(), [](const File& file) { return file.bits == 24; });
    std::string_view parent;
    const bool hasParent = wholeBlocks.present && findInFile(wholeBlocks, hexKey(bytes, 24), parent);
    if (!hasParent || isRegistrationAuthority(parent)) {
        for (unsigned bits : {36u, 28u}) {
            const std::string key = hexKey(bytes, bits);
            for (const File& file : files_) {
                std::string_view organisation;
                if (file.present && file.bits == bits && findInFile(file, key, organisation))
                    return {VendorStatus::Found, organisation};
            }
        }
    }
    if (hasParent)
        return {VendorStatus::Found, parent};
    return {VendorStatus::Unregistered, {}};
}

VendorAnswer VendorRegistry::lookup(const platform::rtnl::MacAddress& address)
{
    const NameView view = lookupName(address);
    return {view.status, std::string(view.name)};
}

}  // namespace cli
