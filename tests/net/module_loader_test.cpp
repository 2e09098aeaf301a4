// Run-time binding: the module path from the program's own location, the entry points, stray
// handles, and layouts of our own where the module is present, partial, broken, missing or
// shadowed by decoys in the current directory and on the library search path.
#include "platform/iphlpapi/iphlpapi.h"
#include "platform/net/module.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

constexpr DWORD kStandInStatus = 7000;
constexpr DWORD kPartialStatus = 7100;
constexpr DWORD kDecoyStatus = 57005;

fs::path expectedModulePath(const fs::path& programDir)
{
    return (programDir / QN_MODULE_RELDIR / "iphlpapi.so").lexically_normal();
}

// A directory of our own under the system's temporary directory, removed with all it holds.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "qn-net-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary directory");
        path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Changes the working directory for one scope.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const fs::path& to) : previous_(fs::current_path()) { fs::current_path(to); }
    ~WorkingDirectory()
    {
        std::error_code ignored;
        fs::current_path(previous_, ignored);
    }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    fs::path previous_;
};

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

void placeDecoys(const fs::path& dir)
{
    fs::create_directories(dir);
    fs::copy_file(QN_DECOY, dir / "iphlpapi.dll", fs::copy_options::overwrite_existing);
    fs::copy_file(QN_DECOY, dir / "iphlpapi.so", fs::copy_options::overwrite_existing);
}

struct ProbeRun {
    int exitStatus = -1;
    std::map<std::string, std::string> values;
};

// Runs the probe at program from directory cwd, with the library search path given.
ProbeRun runProbe(const fs::path& program, const fs::path& cwd, const std::string& libraryPath)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe");
    Fd readEnd(ends[0]);
    Fd writeEnd(ends[1]);
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("cannot fork");
    if (child == 0) {
        if (::chdir(cwd.c_str()) != 0 || ::dup2(writeEnd.get(), STDOUT_FILENO) < 0)
            ::_exit(126);
        ::setenv("LD_LIBRARY_PATH", libraryPath.c_str(), 1);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    writeEnd.reset();
    std::string output;
    char chunk[512];
    for (ssize_t n; (n = ::read(readEnd.get(), chunk, sizeof chunk)) != 0;) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        output.append(chunk, std::size_t(n));
    }
    ProbeRun run;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            run.values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return run;
}

fs::path programDirectory() { return fs::read_symlink("/proc/self/exe").parent_path(); }

class ModulePath : public ::testing::TestWithParam<const char*> {};

TEST_P(ModulePath, IpHelperNameMapsNextToTheProgram)
{
    const std::string path = platform::modulePath(GetParam());
    EXPECT_TRUE(fs::path(path).is_absolute()) << path;
    EXPECT_EQ(fs::path(path), expectedModulePath(programDirectory()));
}

INSTANTIATE_TEST_SUITE_P(Names, ModulePath, ::testing::Values("iphlpapi.dll", "IPHLPAPI.DLL", "IpHlpApi.Dll"));

class UnknownModule : public ::testing::TestWithParam<const char*> {};

TEST_P(UnknownModule, HasNoPathAndDoesNotLoad)
{
    const char* name = GetParam();
    EXPECT_EQ(platform::modulePath(name), "");
    EXPECT_EQ(LoadLibraryA(name), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Names, UnknownModule,
                         ::testing::Values(nullptr, "", "iphlpapi", "iphlpapi.so", "iphlpapi.dll ",
                                           " iphlpapi.dll", "./iphlpapi.dll", "/tmp/iphlpapi.dll",
                                           "../iphlpapi.dll", "wsock32.dll", "kernel32.dll", "libc.so.6",
                                           "iphlpapi.dll\n"));

TEST(ModuleHandles, StrayHandlesAreRefused)
{
    int notAModule = 0;
    const auto stray = reinterpret_cast<HMODULE>(&notAModule);
    EXPECT_EQ(GetProcAddress(nullptr, "GetIpNetTable"), nullptr);
    EXPECT_EQ(GetProcAddress(stray, "GetIpNetTable"), nullptr);
    EXPECT_EQ(FreeLibrary(nullptr), FALSE);
    EXPECT_EQ(FreeLibrary(stray), FALSE);
}

TEST(BuiltModule, LoadsWithBothEntryPoints)
{
    EXPECT_TRUE(fs::equivalent(platform::modulePath("iphlpapi.dll"), QN_REAL_MODULE));
    HMODULE module = LoadLibraryA("iphlpapi.dll");
    ASSERT_NE(module, nullptr);
    auto getIpNetTable = reinterpret_cast<PFNGETIPNETTABLE>(GetProcAddress(module, "GetIpNetTable"));
    EXPECT_NE(getIpNetTable, nullptr);
    EXPECT_NE(GetProcAddress(module, "GetAdaptersInfo"), nullptr);
    EXPECT_EQ(GetProcAddress(module, "NoSuchEntryPoint"), nullptr);
    EXPECT_EQ(GetProcAddress(module, nullptr), nullptr);
    if (getIpNetTable != nullptr) {
        EXPECT_EQ(getIpNetTable(nullptr, nullptr, FALSE), ERROR_INVALID_PARAMETER);
    }
    EXPECT_EQ(FreeLibrary(module), TRUE);
    EXPECT_EQ(FreeLibrary(module), FALSE) << "a released handle is refused";
    EXPECT_EQ(GetProcAddress(module, "GetIpNetTable"), nullptr) << "a released handle finds nothing";
}

TEST(BuiltModule, LoadsTwiceAndReleasesTwice)
{
    HMODULE first = LoadLibraryA("iphlpapi.dll");
    HMODULE second = LoadLibraryA("iphlpapi.dll");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(FreeLibrary(first), TRUE);
    EXPECT_NE(GetProcAddress(second, "GetIpNetTable"), nullptr) << "still held once";
    EXPECT_EQ(FreeLibrary(second), TRUE);
    EXPECT_EQ(FreeLibrary(second), FALSE);
}

TEST(BuiltModule, DecoysInTheWorkingDirectoryAreNeverLoaded)
{
    TempDir temp;
    placeDecoys(temp.path());
    WorkingDirectory here(temp.path());
    HMODULE module = LoadLibraryA("iphlpapi.dll");
    ASSERT_NE(module, nullptr);
    auto getIpNetTable = reinterpret_cast<PFNGETIPNETTABLE>(GetProcAddress(module, "GetIpNetTable"));
    ASSERT_NE(getIpNetTable, nullptr);
    const DWORD status = getIpNetTable(nullptr, nullptr, FALSE);
    EXPECT_NE(status, kDecoyStatus) << "the decoy's entry point was called";
    EXPECT_EQ(status, ERROR_INVALID_PARAMETER);
    EXPECT_EQ(FreeLibrary(module), TRUE);
}

enum class ModuleFile { None, StandIn, Partial, NotAnObject };

struct LayoutCase {
    const char* label;
    ModuleFile module;
    bool decoys;  // in the working directory, beside the program and on LD_LIBRARY_PATH
    bool expectLoaded;
    const char* expectAdapters;
    DWORD expectStatus;
};

class ModuleLayout : public ::testing::TestWithParam<LayoutCase> {};

// A copy of the probe program in a tree of our own, so that the module beside it is ours to choose.
TEST_P(ModuleLayout, LoadsOnlyTheModuleBesideTheProgram)
{
    const LayoutCase& c = GetParam();
    TempDir temp;
    const fs::path bin = temp.path() / "prefix" / "bin";
    const fs::path program = bin / "net_module_probe";
    const fs::path module = expectedModulePath(bin);
    const fs::path cwd = temp.path() / "cwd";
    fs::create_directories(bin);
    fs::create_directories(module.parent_path());
    fs::create_directories(cwd);
    fs::copy_file(QN_PROBE, program);
    fs::permissions(program, fs::perms::owner_all);

    switch (c.module) {
    case ModuleFile::None:
        break;
    case ModuleFile::StandIn:
        fs::copy_file(QN_STAND_IN, module);
        break;
    case ModuleFile::Partial:
        fs::copy_file(QN_PARTIAL, module);
        break;
    case ModuleFile::NotAnObject:
        std::ofstream(module) << "not a shared object\n";
        break;
    }
    std::string libraryPath;
    if (c.decoys) {
        placeDecoys(cwd);
        placeDecoys(bin);
        placeDecoys(temp.path() / "lib");
        libraryPath = (temp.path() / "lib").string() + ":" + cwd.string();
    }

    const ProbeRun run = runProbe(program, cwd, libraryPath);
    ASSERT_EQ(run.exitStatus, 0);
    const auto value = [&](const std::string& key) {
        const auto it = run.values.find(key);
        return it != run.values.end() ? it->second : std::string("<absent>");
    };
    EXPECT_EQ(value("path"), module.string());
    EXPECT_EQ(value("loaded"), c.expectLoaded ? "1" : "0");
    if (c.expectLoaded) {
        EXPECT_EQ(value("GetIpNetTable"), "1");
        EXPECT_EQ(value("GetAdaptersInfo"), c.expectAdapters);
        EXPECT_EQ(value("status"), std::to_string(c.expectStatus));
        EXPECT_EQ(value("freed"), "1");
    } else {
        EXPECT_EQ(value("GetIpNetTable"), "<absent>");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ModuleLayout,
    ::testing::Values(LayoutCase{"stand_in", ModuleFile::StandIn, false, true, "1", kStandInStatus},
                      LayoutCase{"stand_in_with_decoys", ModuleFile::StandIn, true, true, "1", kStandInStatus},
                      LayoutCase{"without_adapters_entry", ModuleFile::Partial, false, true, "0", kPartialStatus},
                      LayoutCase{"missing", ModuleFile::None, false, false, "", 0},
                      LayoutCase{"missing_with_decoys", ModuleFile::None, true, false, "", 0},
                      LayoutCase{"not_an_object", ModuleFile::NotAnObject, false, false, "", 0},
                      LayoutCase{"not_an_object_with_decoys", ModuleFile::NotAnObject, true, false, "", 0}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
