// Where the vendor index is kept: only in folders of the user's own that nobody else can write,
// and replaced so that an interrupted rebuild leaves nothing behind.
#include "cli/common/cache_folder.h"
#include "cli/common/replace_file.h"
#include "cli/common/vendor_registry.h"
#include "tests/cli/temp_dir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

using cli::VendorRegistry;
using platform::rtnl::MacAddress;

constexpr const char* kHeader = "Registry,Assignment,Organization Name,Organization Address\n";
constexpr uid_t kNobody = 65534;

void writeRegistry(const TempDir& dir, const std::string& folder, const std::string& oui)
{
    std::filesystem::create_directories(dir.file(folder));
    dir.write(folder + "/oui.csv", std::string(kHeader) + oui);
    for (const char* name : {"mam.csv", "oui36.csv", "iab.csv"})
        dir.write(folder + "/" + name, kHeader);
}

std::set<std::string> entries(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::string contents(const std::string& path)
{
    std::ostringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

// Folders as they may be found; make gives false when they cannot be made here.
struct FolderCase {
    const char* name;
    bool (*make)(const TempDir& dir);
    const char* folder;   // under the row's folder
    const char* anchor;   // where the checks start (HOME, XDG_CACHE_HOME); nullptr: folder's first part
    const char* problem;  // under the row's folder, the folder the problem is with and why; "" for none
};

bool folder(const TempDir& dir, const char* name, ::mode_t mode)
{
    std::filesystem::create_directories(dir.file(name));
    return ::chmod(dir.file(name).c_str(), mode) == 0;
}

const FolderCase kFolders[] = {
    {"OwnPrivate", [](const TempDir& d) { return folder(d, "c", 0700); }, "c", nullptr, ""},
    {"OwnReadableByAll", [](const TempDir& d) { return folder(d, "c", 0755); }, "c", nullptr, ""},
    {"WritableByAll", [](const TempDir& d) { return folder(d, "c", 0777); }, "c", nullptr, "c can be written by others"},
    {"WritableByTheGroup", [](const TempDir& d) { return folder(d, "c", 0770); }, "c", nullptr, "c can be written by others"},
    {"StickyAndWritableByAll", [](const TempDir& d) { return folder(d, "c", 01777); }, "c",
     nullptr, "c can be written by others"},
    {"MissingInAPrivateFolder", [](const TempDir& d) { return folder(d, "p", 0700); }, "p/c/d", nullptr, ""},
    {"MissingInAStickyFolder", [](const TempDir& d) { return folder(d, "tmp", 01777); }, "tmp/c/quistral-nembrin", "tmp/c", ""},
    {"MissingInAFolderWritableByAll", [](const TempDir& d) { return folder(d, "p", 0777); }, "p/c", "p/c",
     "p can be written by others"},
    {"AFolderOnTheWayWritableByAll",
     [](const TempDir& d) { return folder(d, "c/open", 0700) && ::chmod(d.file("c").c_str(), 0777) == 0; },
     "c/open", nullptr, "c can be written by others"},
    {"AFile", [](const TempDir& d) { return std::ofstream(d.file("c")).good(); }, "c", nullptr, "c is not a folder"},
    {"AnotherUsers",
     [](const TempDir& d) {
         // Only root can give a folder away.
         return ::geteuid() == 0 && folder(d, "c", 0700) && ::chown(d.file("c").c_str(), kNobody, kNobody) == 0;
     },
     "c", nullptr, "c belongs to another user"},
};

class CacheFolderTest : public testing::TestWithParam<FolderCase> {};

TEST_P(CacheFolderTest, IsTrustedOnlyWhenNobodyElseCanWriteIt)
{
    TempDir dir;
    ::chmod(dir.path().c_str(), 0700);
    if (!GetParam().make(dir))
        GTEST_SKIP() << "cannot be made here";
    const std::string folder = GetParam().folder;
    const std::string anchor = dir.file(GetParam().anchor ? GetParam().anchor : folder.substr(0, folder.find('/')));
    const std::string problem = cli::cacheFolderProblem(dir.file(folder), anchor);
    if (*GetParam().problem == '\0')
        EXPECT_EQ(problem, "");
    else
        EXPECT_EQ(problem, dir.file(GetParam().problem));
}

INSTANTIATE_TEST_SUITE_P(Cache, CacheFolderTest, testing::ValuesIn(kFolders),
                         [](const auto& info) { return std::string(info.param.name); });

// A cache folder that others can write is neither read nor written: the names come from the
// files, and the warning says why once.
TEST(VendorCacheTest, AFolderOthersCanWriteIsNotUsed)
{
    TempDir dir;
    writeRegistry(dir, "data", "MA-L,F4BD9E,Real Name,x\n");
    ASSERT_TRUE(folder(dir, "cache", 0777));
    VendorRegistry registry(dir.file("data"), dir.file("cache"));
    EXPECT_EQ(registry.lookup(*MacAddress::parse("f4:bd:9e:01:02:03")).name, "Real Name");
    EXPECT_EQ(registry.cacheProblem(), dir.file("cache") + " can be written by others");
    EXPECT_TRUE(entries(dir.file("cache")).empty());
    std::vector<std::string> problems;
    std::string path;
    EXPECT_EQ(cli::rebuildVendorIndex(dir.file("data"), dir.file("cache"), problems, path),
              dir.file("cache") + " can be written by others");
    EXPECT_TRUE(entries(dir.file("cache")).empty());
}

// HOME that is not the user's own (root under sudo -E): nothing is made in it.
TEST(VendorCacheTest, AHomeOfAnotherUserGetsNoCache)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder away";
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    ASSERT_TRUE(folder(dir, "home", 0700));
    ASSERT_EQ(::chown(dir.file("home").c_str(), kNobody, kNobody), 0);
    const char* home = std::getenv("HOME");
    const std::string saved = home != nullptr ? home : "";
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const std::string savedXdg = xdg != nullptr ? xdg : "";
    ::setenv("HOME", dir.file("home").c_str(), 1);
    ::unsetenv("XDG_CACHE_HOME");
    const cli::UserCache user = cli::userVendorCache();
    ::setenv("HOME", saved.c_str(), 1);
    if (xdg != nullptr)
        ::setenv("XDG_CACHE_HOME", savedXdg.c_str(), 1);
    EXPECT_EQ(user.problem, "HOME (" + dir.file("home") + ") is not this user's own");
    EXPECT_TRUE(entries(dir.file("home")).empty());
}

// A rebuild interrupted with the new bytes written but not yet in place: the old file stays, and
// nothing else is left in the folder. Both ways of writing: unnamed, and named for a file system
// without O_TMPFILE.
struct Interruption {
    const char* name;
    int signal;
    bool unnamed;
};

class InterruptedReplaceTest : public testing::TestWithParam<Interruption> {};

TEST_P(InterruptedReplaceTest, LeavesOnlyTheOldFile)
{
    TempDir dir;
    const std::string path = dir.file("cache/vendors.idx");
    ASSERT_EQ(cli::replaceFile(path, "old bytes", 0700), std::nullopt);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        cli::ReplaceOptions options;
        options.unnamedTemporary = GetParam().unnamed;
        options.beforeCommit = [&] {
            (void)!::write(ready[1], "x", 1);
            for (;;)
                ::pause();
        };
        (void)cli::replaceFile(path, std::string(1 << 20, 'n'), 0700, options);
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    // Caught in the act: a named temporary shows (so that this way was taken), an unnamed one not.
    EXPECT_EQ(entries(dir.file("cache")).size(), GetParam().unnamed ? 1u : 2u);
    ::kill(child, GetParam().signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam().signal) << status;
    EXPECT_EQ(entries(dir.file("cache")), std::set<std::string>{"vendors.idx"});
    EXPECT_EQ(contents(path), "old bytes");
}

const Interruption kInterruptions[] = {
    {"SigintUnnamed", SIGINT, true},
    {"SigtermUnnamed", SIGTERM, true},
    {"SigintNamed", SIGINT, false},
    {"SigtermNamed", SIGTERM, false},
};

INSTANTIATE_TEST_SUITE_P(Index, InterruptedReplaceTest, testing::ValuesIn(kInterruptions),
                         [](const auto& info) { return std::string(info.param.name); });

// Temporaries that outlived their writer (killed outright) go at the next rebuild; one that a
// live writer holds (its lock) stays, and so does every other file.
TEST(ReplaceFileTest, SweepsDeadWritersTemporariesOnly)
{
    TempDir dir;
    std::filesystem::create_directories(dir.file("cache"));
    dir.write("cache/vendors.idx.tmp.dead01", "left by a killed rebuild");
    dir.write("cache/vendors.idx.tmp.live01", "being written");
    dir.write("cache/vendors-0123456789abcdef.idx.tmp.other1", "another index's");
    dir.write("cache/notes.txt", "not ours");
    const int live = ::open(dir.file("cache/vendors.idx.tmp.live01").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);
    EXPECT_EQ(cli::replaceFile(dir.file("cache/vendors.idx"), "new", 0700), std::nullopt);
    ::close(live);
    EXPECT_EQ(entries(dir.file("cache")),
              (std::set<std::string>{"vendors.idx", "vendors.idx.tmp.live01", "vendors-0123456789abcdef.idx.tmp.other1",
                                     "notes.txt"}));
    EXPECT_EQ(contents(dir.file("cache/vendors.idx")), "new");
}

}  // namespace
