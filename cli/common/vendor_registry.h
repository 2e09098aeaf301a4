// Vendor names of link-layer addresses from Debian's ieee-data files, longest registered prefix first.
#pragma once

#include "cli/common/mapped_file.h"
#include "cli/common/prefix_table.h"
#include "platform/rtnl/mac_address.h"

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

inline constexpr const char* kDefaultVendorDirectory = "/usr/share/ieee-data";

enum class VendorStatus {
    Found,                // name holds the registry's organisation ("Private" included)
    Unregistered,         // no registry holds a prefix of the address
    LocallyAdministered,  // the address was not assigned by a maker, so it has no vendor
    Multicast,            // a group address (the group bit set), never one interface's
    Broadcast,            // ff:ff:ff:ff:ff:ff
    NotApplicable,        // not a 48-bit address (empty, loopback, tunnels, InfiniBand ...)
    NoData,               // no registry file could be read
};

struct VendorAnswer {
    VendorStatus status = VendorStatus::NoData;
    std::string name;
};

class VendorRegistry {
public:
    explicit VendorRegistry(std::string directory = kDefaultVendorDirectory);

    // For one or a few addresses: each lookup searches the mapped files for its prefixes only.
    // For many: call loadAll() first, which reads every file once into tables.
    void loadAll();
    // Reads every file once when count lookups would cost more as searches.
    void expectLookups(std::size_t count);

    [[nodiscard]] VendorAnswer lookup(const platform::rtnl::MacAddress& address);

    // The same without a copy: name views the registry's own text and stays valid while it lives.
    struct NameView {
        VendorStatus status;
        std::string_view name;
        // Printable ASCII without quotes or backslashes: safe as it is in JSON and on a terminal.
        bool plain = false;
    };
    [[nodiscard]] NameView lookupName(const platform::rtnl::MacAddress& address);

    // After loadAll(): a table's rows are looked up in order, and each lookup misses the caches
    // twice (its table slot, then its name). Called for rows a few ahead of the one looked up,
    // these start those loads early so that the misses of several rows overlap.
    void prefetchSlot(const platform::rtnl::MacAddress& address) const;
    void prefetchName(const platform::rtnl::MacAddress& address) const;

    // "oui.csv: No such file or directory" for each file that could not be read, once the files
    // have been opened (at the first lookup or at loadAll()).
    [[nodiscard]] const std::vector<std::string>& problems() const { return problems_; }
    [[nodiscard]] const std::string& directory() const { return directory_; }
    // Whether any file could be read; meaningful once the files were opened.
    [[nodiscard]] bool hasData() const;

private:
    struct File {
        const char* name;
        unsigned bits;
        MappedFile mapped;
        bool present = false;
    };
    void openFiles();
    [[nodiscard]] bool findInFile(const File& file, const std::string& key, std::string_view& organisation);

    std::string directory_;
    std::array<File, 4> files_;
    bool opened_ = false;
    bool loaded_ = false;
    std::vector<std::string> problems_;
    // Names whose doubled quotes were undone; the views below point into these or into the files.
    std::deque<std::string> store_;
    // By prefix length 36, 28, 24: the prefix's value, right-aligned, to 1 + the offset of its name
    // in names_ (0: no name); a 24-bit entry also carries kHasLonger when a longer registration
    // lies under it, so that the other prefixes take a single probe.
    std::array<PrefixTable, 3> tables_;
    // The names of a full read packed one after the other, each as a two-byte length, a byte of
    // flags and the text: a table's lookups touch a megabyte or so instead of the whole files.
    std::string names_;
    [[nodiscard]] std::uint32_t addName(std::string_view name);
    [[nodiscard]] NameView nameAt(std::uint32_t value) const;
};

}  // namespace cli
