// Vendor names of link-layer addresses from Debian's ieee-data files, longest registered prefix
// first, through one prebuilt index: the package's (/var/cache), else the user's (XDG cache,
// built there when missing or out of date), else one built in memory from the files. Only cache
// folders that pass cacheFolderProblem are read or written.
#pragma once

#include "cli/common/vendor_index.h"
#include "platform/rtnl/mac_address.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// What update-ieee-data refreshes (links to the packaged files until it first runs), and the
// files as packaged.
inline constexpr const char* kUpdatedVendorDirectory = "/var/lib/ieee-data";
inline constexpr const char* kPackagedVendorDirectory = "/usr/share/ieee-data";
inline constexpr const char* kSystemVendorCache = "/var/cache/quistral-nembrin";

// kUpdatedVendorDirectory where it holds oui.csv (a file or a link; inside root, when given), else
// kPackagedVendorDirectory: the package's own hook makes the folder even without ieee-data.
[[nodiscard]] std::string defaultVendorDirectory(const std::string& root = {});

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

// The index file of the registry folder dataDirectory within cacheDirectory: vendors.idx for the
// default folder (of the system in root, when given), vendors-<hash of the folder>.idx for any other.
[[nodiscard]] std::string vendorIndexPath(const std::string& cacheDirectory, const std::string& dataDirectory,
                                          const std::string& root = {});

class VendorRegistry {
public:
    // cacheDirectory: where the index is looked for and kept; empty for the system's, then the user's.
    explicit VendorRegistry(std::string directory = defaultVendorDirectory(), std::string cacheDirectory = {});
    ~VendorRegistry();
    VendorRegistry(const VendorRegistry&) = delete;
    VendorRegistry& operator=(const VendorRegistry&) = delete;

    // name views the index and stays valid while the registry lives.
    struct NameView {
        VendorStatus status;
        std::string_view name;
    };
    // The index is opened at the first address that needs it, so that a run without one touches
    // no file.
    [[nodiscard]] NameView lookupName(const platform::rtnl::MacAddress& address);
    [[nodiscard]] VendorAnswer lookup(const platform::rtnl::MacAddress& address);

    // "oui.csv: No such file or directory" for each file that could not be read, once the index
    // has been opened; also the index's own failure when one made now is damaged.
    [[nodiscard]] const std::vector<std::string>& problems() const { return problems_; }
    // Why no index could be kept (the files are then read at every run); empty when one is.
    [[nodiscard]] const std::string& cacheProblem() const { return cacheProblem_; }
    [[nodiscard]] const std::string& directory() const { return directory_; }
    // Whether any file could be read; meaningful once the index was opened.
    [[nodiscard]] bool hasData() const { return hasData_; }

private:
    void open();
    [[nodiscard]] bool useIndexFile(const std::string& path, const std::array<IndexSource, 4>& sources);
    void noteAbsentFiles();
    void build();
    [[nodiscard]] VendorIndex::Answer find(std::uint64_t address);

    std::string directory_;
    std::string cacheDirectory_;
    std::string indexPath_;  // the kept index in use
    std::string keepPath_;   // where an index made now is kept; empty when nowhere
    std::string keepProblem_;  // why nowhere
    bool opened_ = false;
    bool hasData_ = false;
    bool broken_ = false;
    bool made_ = false;  // index_ was made now from the files, not kept
    VendorIndex index_;
    std::unique_ptr<VendorIndex> damaged_;  // a kept index found damaged, whose names were given
    std::vector<std::string> problems_;
    std::string cacheProblem_;
};

// quistral-cli --rebuild-vendor-index: builds the index of dataDirectory afresh into
// cacheDirectory (empty: the system's for root, the user's otherwise). problems gets the files
// that could not be read (the index is written all the same, and rebuilt once they change).
// With root (DPKG_ROOT of a package's scripts), both folders are those of the system installed
// there, the files read as that system's tools read them, symbolic links included, and the
// index named as they look for it. nullopt on success; otherwise why not, in words.
[[nodiscard]] std::optional<std::string> rebuildVendorIndex(const std::string& dataDirectory,
                                                            const std::string& cacheDirectory,
                                                            std::vector<std::string>& problems, std::string& path,
                                                            const std::string& root = {});

}  // namespace cli
