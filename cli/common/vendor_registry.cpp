// Finding a usable index (kept and up to date with the files, or made now), and lookups through it.
#include "cli/common/vendor_registry.h"

#include "cli/common/bus_guard.h"
#include "cli/common/cache_folder.h"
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

std::uint64_t addressValue(std::span<const std::uint8_t> bytes)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 6; ++i)
        value = value << 8 | bytes[i];
    return value;
}

std::array<FileStamp, 4> currentStamps(const std::string& directory)
{
    std::array<FileStamp, 4> stamps;
    for (std::size_t i = 0; i < kRegistryFiles.size(); ++i)
        stamps[i] = stampOf(directory + "/" + kRegistryFiles[i]);
    return stamps;
}

bool sameSources(const std::array<IndexSource, 4>& a, const std::array<IndexSource, 4>& b)
{
    return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

// What an address that the index has no say about is; nothing for one it must be looked up in.
std::optional<VendorStatus> statusWithoutIndex(const platform::rtnl::MacAddress& address)
{
    if (address.size() != 6 || address.allZero())
        return VendorStatus::NotApplicable;
    // A group address may have the local bit set too (33:33:... for IPv6): it is a group first.
    if (address.broadcast())
        return VendorStatus::Broadcast;
    if (address.multicast())
        return VendorStatus::Multicast;
    if (address.locallyAdministered())
        return VendorStatus::LocallyAdministered;
    return std::nullopt;
}

struct Lookup {
    const VendorIndex* index;
    std::uint64_t address;
    VendorIndex::Answer answer;
};

struct Prefetch {
    const VendorIndex* index;
    std::span<const std::uint64_t> addresses;
};

struct Attach {
    VendorIndex* index;
    std::span<const std::uint8_t> bytes;
    std::string* problem;
    bool attached;
};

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
    if (!mapped_.open(path).empty())
        return false;
    std::string problem;
    Attach attach{&index_, mapped_.bytes(), &problem, false};
    const bool read = guard_->run(
        [](void* context) {
            auto& a = *static_cast<Attach*>(context);
            a.attached = a.index->attach(a.bytes, *a.problem);
        },
        &attach);
    if (read && attach.attached && sameSources(index_.header().sources, sources)) {
        indexPath_ = path;
        return true;
    }
    mapped_ = MappedFile();
    return false;
}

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
    guard_ = std::make_unique<BusGuard>();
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
    mapped_ = MappedFile();
    RegistrySources read = readRegistries(directory_);
    problems_ = std::move(read.problems);
    built_ = buildVendorIndex(read);
    const bool anyFile = std::any_of(read.stamps.begin(), read.stamps.end(), [](const FileStamp& s) { return s.present; });
    // Without any registry file there is nothing worth keeping; the next run looks again.
    if (anyFile && keepPath_.empty())
        cacheProblem_ = keepProblem_;
    else if (anyFile) {
        if (auto error = replaceFile(keepPath_, built_, 0700))
            cacheProblem_ = std::move(*error);
    }
    std::string problem;
    (void)index_.attach({reinterpret_cast<const std::uint8_t*>(built_.data()), built_.size()}, problem);
    hasData_ = std::any_of(index_.header().sources.begin(), index_.header().sources.end(),
                           [](const IndexSource& source) { return source.present != 0; });
}

VendorIndex::Answer VendorRegistry::find(std::uint64_t address)
{
    if (!built_.empty() || mapped_.bytes().empty())
        return index_.find(address);
    Lookup lookup{&index_, address, {}};
    const bool read = guard_->run(
        [](void* context) {
            auto& l = *static_cast<Lookup*>(context);
            l.answer = l.index->find(l.address);
        },
        &lookup);
    if (!read) {
        // Cut short under us: the answers go on without names, and the next run, finding its
        // size wrong, builds it anew.
        broken_ = true;
        problems_.push_back("vendor index: changed while it was read");
        return {VendorIndex::Found::Bad, {}};
    }
    if (lookup.answer.found == VendorIndex::Found::Bad) {
        // A kept index with a bad entry is never trusted again: made anew now, and kept.
        keepPath_ = indexPath_;
        build();
        return index_.find(address);
    }
    return lookup.answer;
}

VendorRegistry::NameView VendorRegistry::lookupName(const platform::rtnl::MacAddress& address)
{
    if (const std::optional<VendorStatus> status = statusWithoutIndex(address))
        return {*status, {}};
    open();
    if (broken_ || !hasData_)
        return {VendorStatus::NoData, {}};
    const VendorIndex::Answer answer = find(addressValue(address.bytes()));
    if (broken_)
        return {VendorStatus::NoData, {}};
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

void VendorRegistry::prefetch(std::span<const platform::rtnl::MacAddress> addresses)
{
    std::array<std::uint64_t, 64> values;
    std::size_t count = 0;
    for (const platform::rtnl::MacAddress& address : addresses.first(std::min(addresses.size(), values.size()))) {
        if (!statusWithoutIndex(address))
            values[count++] = addressValue(address.bytes());
    }
    if (count == 0)
        return;
    open();
    if (broken_ || !hasData_)
        return;
    Prefetch prefetch{&index_, {values.data(), count}};
    // A file cut short under us shows at the lookup that follows; here it only ends the hint.
    (void)guard_->run(
        [](void* context) {
            auto& p = *static_cast<Prefetch*>(context);
            p.index->prefetch(p.addresses);
        },
        &prefetch);
}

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
