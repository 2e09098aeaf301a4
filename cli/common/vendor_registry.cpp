// Finding a usable index (kept and up to date with the files, or made now), and lookups through it.
#include "cli/common/vendor_registry.h"

#include "cli/common/cache_folder.h"
#include "cli/common/file_reader.h"
#include "cli/common/replace_file.h"
#include "cli/common/vendor_index_builder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace cli {
namespace {

// Packs the six bytes first byte highest, so numeric order is address order and a prefix is the
// top bits: 00:1b:21:0a:0b:0c becomes 0x001b210a0b0c. The span must hold at least six bytes; the
// callers make sure of it by asking statusWithoutIndex first, which turns away any other size.
std::uint64_t addressValue(std::span<const std::uint8_t> bytes)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 6; ++i)
        value = value << 8 | bytes[i];
    return value;
}

// One stamp per registry file, in the order of kRegistryFiles. That position is how a stamp, an
// index source and a file name are matched everywhere below.
std::array<FileStamp, 4> currentStamps(const std::string& directory)
{
    std::array<FileStamp, 4> stamps;
    for (std::size_t i = 0; i < kRegistryFiles.size(); ++i)
        stamps[i] = stampOf(directory + "/" + kRegistryFiles[i]);
    return stamps;
}

// Compares bytes, not fields: a field added to IndexSource joins the comparison by itself, and any
// padding must hold the same bytes on both sides for a match.
bool sameSources(const std::array<IndexSource, 4>& a, const std::array<IndexSource, 4>& b)
{
    return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

// What an address that the index has no say about is; nothing for one it must be looked up in.
std::optional<VendorStatus> statusWithoutIndex(const platform::rtnl::MacAddress& address)
{
    // The size is tested before anything else, since the later tests and addressValue are meant
    // for 48-bit addresses. All zeros would otherwise pass every test below and be looked up like
    // a maker's address.
    if (address.size() != 6 || address.allZero())
        return VendorStatus::NotApplicable;
    // A group address may have the local bit set too (33:33:... for IPv6): it is a group first.
    if (address.broadcast())
        return VendorStatus::Broadcast;
    // Broadcast has to be tested before this: ff:ff:ff:ff:ff:ff has the group bit set as well and
    // would end here.
    if (address.multicast())
        return VendorStatus::Multicast;
    if (address.locallyAdministered())
        return VendorStatus::LocallyAdministered;
    return std::nullopt;
}

}  // namespace

std::string defaultVendorDirectory(const std::string& root)
{
    // The entry itself: inside root, a link's absolute target would be looked up outside it.
    struct stat status {};
    const std::string updated = root + kUpdatedVendorDirectory + "/oui.csv";
    return ::lstat(updated.c_str(), &status) == 0 ? kUpdatedVendorDirectory : kPackagedVendorDirectory;
}

std::string vendorIndexPath(const std::string& cacheDirectory, const std::string& dataDirectory, const std::string& root)
{
    std::error_code error;
    std::string folder = std::filesystem::absolute(dataDirectory, error).lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder == defaultVendorDirectory(root))
        return cacheDirectory + "/vendors.idx";
    // FNV-1a: a name per folder, not a secret; the index's own record of its files decides.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : folder)
        hash = (hash ^ c) * 0x100000001b3ull;
    char hex[17];
    for (int i = 15; i >= 0; --i, hash >>= 4)
        hex[i] = "0123456789abcdef"[hash & 0xf];
    hex[16] = '\0';
    return cacheDirectory + "/vendors-" + hex + ".idx";
}

VendorRegistry::VendorRegistry(std::string directory, std::string cacheDirectory)
    : directory_(std::move(directory)), cacheDirectory_(std::move(cacheDirectory))
{
}

VendorRegistry::~VendorRegistry() = default;

bool VendorRegistry::useIndexFile(const std::string& path, const std::array<IndexSource, 4>& sources)
{
    OpenedFile opened = openDataFile(path);
    if (!opened.fd.valid())
        return false;
    std::string problem;
    if (index_.attach(std::make_unique<FileReader>(std::move(opened.fd), opened.stamp.size), problem)
        && sameSources(index_.header().sources, sources)) {
        indexPath_ = path;
        return true;
    }
    index_ = VendorIndex();
    return false;
}

// For a kept index only: it records that a file was absent but not why, so each absent one is
// opened again to get the reason in words. build gets its problems from readRegistries instead.
void VendorRegistry::noteAbsentFiles()
{
    for (std::size_t i = 0; i < kRegistryFiles.size(); ++i) {
        if (index_.header().sources[i].present)
            continue;
        OpenedFile file = openDataFile(directory_ + "/" + kRegistryFiles[i]);
        problems_.push_back(std::string(kRegistryFiles[i]) + ": "
                            + (file.problem.empty() ? "changed while it was read" : file.problem));
    }
}

void VendorRegistry::open()
{
    if (opened_)
        return;
    opened_ = true;
    const std::array<IndexSource, 4> sources = indexSources(currentStamps(directory_));
    // Each folder is looked at as it is: one that fails its check is neither read nor written.
    std::vector<std::string> caches;
    if (!cacheDirectory_.empty()) {
        keepProblem_ = cacheFolderProblem(cacheDirectory_, cacheDirectory_);
        if (keepProblem_.empty())
            caches.push_back(keepPath_ = cacheDirectory_);
    } else {
        if (cacheFolderProblem(kSystemVendorCache, kSystemVendorCache).empty())
            caches.push_back(kSystemVendorCache);
        UserCache user = userVendorCache();
        keepProblem_ = std::move(user.problem);
        if (keepProblem_.empty())
            caches.push_back(keepPath_ = std::move(user.folder));
    }
    for (const std::string& cache : caches) {
        if (useIndexFile(vendorIndexPath(cache, directory_), sources)) {
            noteAbsentFiles();
            hasData_ = std::any_of(index_.header().sources.begin(), index_.header().sources.end(),
                                   [](const IndexSource& source) { return source.present != 0; });
            return;
        }
    }
    if (!keepPath_.empty())
        keepPath_ = vendorIndexPath(keepPath_, directory_);
    build();
}

void VendorRegistry::build()
{
    RegistrySources read = readRegistries(directory_);
    problems_ = std::move(read.problems);
    const std::string built = buildVendorIndex(read);
    const bool anyFile = std::any_of(read.stamps.begin(), read.stamps.end(), [](const FileStamp& s) { return s.present; });
    // Without any registry file there is nothing worth keeping; the next run looks again.
    if (anyFile && keepPath_.empty())
        cacheProblem_ = keepProblem_;
    else if (anyFile) {
        if (auto error = replaceFile(keepPath_, built, 0700))
            cacheProblem_ = std::move(*error);
    }
    // The names already given from the damaged index stay readable.
    damaged_ = std::make_unique<VendorIndex>(std::move(index_));
    made_ = true;
    std::string problem;
    (void)index_.attach({reinterpret_cast<const std::uint8_t*>(built.data()), built.size()}, problem);
    hasData_ = std::any_of(index_.header().sources.begin(), index_.header().sources.end(),
                           [](const IndexSource& source) { return source.present != 0; });
}

VendorIndex::Answer VendorRegistry::find(std::uint64_t address)
{
    const VendorIndex::Answer answer = index_.find(address);
    if (answer.found != VendorIndex::Found::Bad || made_)
        return answer;
    // A kept index that breaks a rule of its own or was cut short is never trusted again: made
    // anew now, and kept.
    keepPath_ = indexPath_;
    build();
    return index_.find(address);
}

VendorRegistry::NameView VendorRegistry::lookupName(const platform::rtnl::MacAddress& address)
{
    if (const std::optional<VendorStatus> status = statusWithoutIndex(address))
        return {*status, {}};
    open();
    if (broken_ || !hasData_)
        return {VendorStatus::NoData, {}};
    const VendorIndex::Answer answer = find(addressValue(address.bytes()));
    switch (answer.found) {
    case VendorIndex::Found::Name:
        return {VendorStatus::Found, answer.name};
    case VendorIndex::Found::None:
        return {VendorStatus::Unregistered, {}};
    case VendorIndex::Found::Bad:
        break;
    }
    // An index made just now from the files is bad only if this code is.
    broken_ = true;
    problems_.push_back("vendor index: damaged");
    return {VendorStatus::NoData, {}};
}

// Copies the name, so the answer does not depend on the index staying in place, and drops the
// plain mark.
VendorAnswer VendorRegistry::lookup(const platform::rtnl::MacAddress& address)
{
    const NameView view = lookupName(address);
    return {view.status, std::string(view.name)};
}

std::optional<std::string> rebuildVendorIndex(const std::string& dataDirectory, const std::string& cacheDirectory,
                                              std::vector<std::string>& problems, std::string& path,
                                              const std::string& root)
{
    std::string cache = cacheDirectory;
    if (cache.empty() && ::geteuid() == 0) {
        cache = kSystemVendorCache;
    } else if (cache.empty()) {
        UserCache user = userVendorCache();
        if (!user.problem.empty())
            return "no cache folder: " + user.problem;
        cache = std::move(user.folder);
    }
    const unsigned folderMode = cache == kSystemVendorCache ? 0755 : 0700;
    cache = root + cache;
    if (std::string problem = cacheFolderProblem(cache, cache); !problem.empty())
        return problem;
    platform::UniqueFd rootFolder;
    if (!root.empty()) {
        rootFolder = platform::UniqueFd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!rootFolder.valid())
            return root + ": " + std::strerror(errno);
    }
    RegistrySources read = readRegistries(dataDirectory, root.empty() ? -1 : rootFolder.get());
    problems = std::move(read.problems);
    path = vendorIndexPath(cache, dataDirectory, root);
    return replaceFile(path, buildVendorIndex(read), folderMode);
}

}  // namespace cli
