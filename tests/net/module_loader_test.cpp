// Run-time binding: the module path from the program's own location, the entry points, stray
// handles, and layouts of our own where the module is present, partial, broken, missing or
// shadowed by decoys in the current directory and on the library search path, or damaged.
#include "platform/fd/unique_fd.h"
#include "platform/iphlpapi/iphlpapi.h"
#include "platform/net/module.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

constexpr DWORD kStandInStatus = 7000;
constexpr DWORD kPartialStatus = 7100;
constexpr DWORD kDecoyStatus = 57005;

fs::path expectedModulePath(const fs::path& programDir)
{
    // Normalising is purely textual, so it works before the file or its directory exists. It
    // matters because fs::path compares element by element: "/p/bin/../lib" and "/p/lib" are
    // unequal although they can name one place.
    return (programDir / QN_MODULE_RELDIR / "iphlpapi.so").lexically_normal();
}

// A directory of our own under the system's temporary directory, removed with all it holds.
class TempDir {
public:
    TempDir()
    {
        // mkdtemp writes the final name over the six X's, so the pattern has to be a writable
        // string.
        std::string pattern = (fs::temp_directory_path() / "qn-net-XXXXXX").string();
        // A throw here leaves the object unconstructed, so the destructor does not run and nothing
        // is removed.
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary directory");
        path_ = pattern;
    }
    ~TempDir()
    {
        // The error_code overload reports failure without throwing, which in a destructor would
        // end the test program. remove_all deletes a symbolic link itself and not its target, so
        // links planted by the damage cases lead it nowhere else.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // A copy would remove the directory while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Changes the working directory for one scope.
class WorkingDirectory {
public:
    // previous_ is read in the initialiser list, before the body changes directory. The working
    // directory belongs to the whole process, so no other thread may rely on relative paths
    // meanwhile.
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

// Plants the decoy under both the requested name and the name on disk, so a search by either would
// find it. Existing files are overwritten: dir must not be the directory of the module under test
// once that module is in place.
void placeDecoys(const fs::path& dir)
{
    fs::create_directories(dir);
    fs::copy_file(QN_DECOY, dir / "iphlpapi.dll", fs::copy_options::overwrite_existing);
    fs::copy_file(QN_DECOY, dir / "iphlpapi.so", fs::copy_options::overwrite_existing);
}

// The outcome of one probe run. After a normal exit signal is 0; after a signal exitStatus stays
// -1, so a check for exit status 0 also catches a killed probe.
struct ProbeRun {
    int exitStatus = -1;
    int signal = 0;  // the signal that ended it, 0 when it exited
    // The probe's "key=value" output lines; a key it did not print is absent.
    std::map<std::string, std::string> values;
};

// Runs the probe at program from directory cwd, with the library search path given.
ProbeRun runProbe(const fs::path& program, const fs::path& cwd, const std::string& libraryPath)
{
    // Close-on-exec keeps both pipe ends out of the probe. The copy that dup2 makes on standard
    // output does not inherit that flag, so it alone survives execl.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe");
    platform::UniqueFd readEnd(ends[0]);
    platform::UniqueFd writeEnd(ends[1]);
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("cannot fork");
    // The child leaves only through execl or _exit, never exit, so the test program's exit
    // handlers and buffered output are not run a second time. Status 126 means the setup failed
    // and 127 that the program could not be started; both fail the callers' check for 0.
    if (child == 0) {
        // The directory changes before execl, so a relative program path would be looked up from
        // cwd; callers pass a path inside their temporary tree.
        if (::chdir(cwd.c_str()) != 0 || ::dup2(writeEnd.get(), STDOUT_FILENO) < 0)
            ::_exit(126);
        ::setenv("LD_LIBRARY_PATH", libraryPath.c_str(), 1);
        ::alarm(30);  // a probe stuck in the loader ends instead of hanging the test
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The parent has to give up its own write end, or the read loop below would never see end of
    // file after the probe exits.
    writeEnd.reset();
    std::string output;
    char chunk[512];
    // One read may return only part of the output, so pieces are appended until read returns 0. An
    // interrupted read is repeated; another error ends the loop and keeps what has arrived.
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
    // Waiting comes after the pipe is drained: a probe that writes more than the pipe holds would
    // otherwise block while the parent waits for it. The loop repeats only when a signal
    // interrupts the wait.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // An exit with 0 gives exitStatus 0 and signal 0; a probe ended by the 30-second alarm gives
    // exitStatus -1 and signal SIGALRM.
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        // Splits at the first '=', so "status=7000" becomes status and 7000, and a value may
        // itself contain '='. Lines without one are dropped, and a repeated key keeps its last
        // value.
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            run.values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return run;
}

// The kernel's link names the running executable whatever the working directory or argv[0] says,
// which gives an expectation independent of both.
fs::path programDirectory() { return fs::read_symlink("/proc/self/exe").parent_path(); }

class ModulePath : public ::testing::TestWithParam<const char*> {};

TEST_P(ModulePath, IpHelperNameMapsNextToTheProgram)
{
    const std::string path = platform::modulePath(GetParam());
    EXPECT_TRUE(fs::path(path).is_absolute()) << path;
    // Compared with the test program's own directory, since here the lookup runs inside this
    // process and not in a probe.
    EXPECT_EQ(fs::path(path), expectedModulePath(programDirectory()));
}

// The letters' case must not matter, and each spelling maps to the same lower-case file name.
INSTANTIATE_TEST_SUITE_P(Names, ModulePath, ::testing::Values("iphlpapi.dll", "IPHLPAPI.DLL", "IpHlpApi.Dll"));

class UnknownModule : public ::testing::TestWithParam<const char*> {};

TEST_P(UnknownModule, HasNoPathAndDoesNotLoad)
{
    // May be null: the first case checks that a null name gives an empty path and a null handle.
    const char* name = GetParam();
    EXPECT_EQ(platform::modulePath(name), "");
    EXPECT_EQ(LoadLibraryA(name), nullptr);
}

// Near misses of the accepted name: no extension, the name on disk, stray blanks or a newline, a
// directory in front. The others are different libraries, among them libc.so.6, which dlopen would
// find if the name were passed straight to it.
INSTANTIATE_TEST_SUITE_P(Names, UnknownModule,
                         ::testing::Values(nullptr, "", "iphlpapi", "iphlpapi.so", "iphlpapi.dll ",
                                           " iphlpapi.dll", "./iphlpapi.dll",
                                           "../iphlpapi.dll", "wsock32.dll", "kernel32.dll", "libc.so.6",
                                           "iphlpapi.dll\n"));

// An absolute path is refused even when a real module stands there.
TEST(UnknownModule, AbsolutePathToAPlantedModuleDoesNotLoad)
{
    TempDir dir;
    // The file name is the accepted one and the content is the real module, so only the directory
    // in front can be the reason for the refusal.
    const fs::path planted = dir.path() / "iphlpapi.dll";
    fs::copy_file(QN_REAL_MODULE, planted);
    EXPECT_EQ(platform::modulePath(planted.c_str()), "");
    EXPECT_EQ(LoadLibraryA(planted.c_str()), nullptr);
}

TEST(ModuleHandles, StrayHandlesAreRefused)
{
    // The address of a local variable is not null yet was never returned by LoadLibraryA, so it
    // has to be recognised as foreign and not handed on as a library handle.
    int notAModule = 0;
    const auto stray = reinterpret_cast<HMODULE>(&notAModule);
    EXPECT_EQ(GetProcAddress(nullptr, "GetIpNetTable"), nullptr);
    EXPECT_EQ(GetProcAddress(stray, "GetIpNetTable"), nullptr);
    EXPECT_EQ(FreeLibrary(nullptr), FALSE);
    EXPECT_EQ(FreeLibrary(stray), FALSE);
}

TEST(BuiltModule, LoadsWithBothEntryPoints)
{
    // equivalent asks whether both paths reach the same file, so a different spelling of the build
    // path does no harm.
    EXPECT_TRUE(fs::equivalent(platform::modulePath("iphlpapi.dll"), QN_REAL_MODULE));
    HMODULE module = LoadLibraryA("iphlpapi.dll");
    ASSERT_NE(module, nullptr);
    auto getIpNetTable = reinterpret_cast<PFNGETIPNETTABLE>(GetProcAddress(module, "GetIpNetTable"));
    EXPECT_NE(getIpNetTable, nullptr);
    EXPECT_NE(GetProcAddress(module, "GetAdaptersInfo"), nullptr);
    EXPECT_EQ(GetProcAddress(module, "NoSuchEntryPoint"), nullptr);
    EXPECT_EQ(GetProcAddress(module, nullptr), nullptr);
    // EXPECT_NE does not stop the test, so the call needs its own guard. A null size pointer has a
    // fixed answer that does not depend on the machine's neighbour table.
    if (getIpNetTable != nullptr) {
        EXPECT_EQ(getIpNetTable(nullptr, nullptr, FALSE), ERROR_INVALID_PARAMETER);
    }
    EXPECT_EQ(FreeLibrary(module), TRUE);
    // From here on the handle is only a value to be recognised as released; the module behind it
    // may be unmapped.
    EXPECT_EQ(FreeLibrary(module), FALSE) << "a released handle is refused";
    EXPECT_EQ(GetProcAddress(module, "GetIpNetTable"), nullptr) << "a released handle finds nothing";
}

TEST(BuiltModule, LoadsTwiceAndReleasesTwice)
{
    // Both loads give one handle with two holds on it: the first release leaves one, the second
    // none, and the third is refused.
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
    // Declared after temp, so it is destroyed first and the process has left the directory before
    // that is removed.
    WorkingDirectory here(temp.path());
    HMODULE module = LoadLibraryA("iphlpapi.dll");
    ASSERT_NE(module, nullptr);
    auto getIpNetTable = reinterpret_cast<PFNGETIPNETTABLE>(GetProcAddress(module, "GetIpNetTable"));
    ASSERT_NE(getIpNetTable, nullptr);
    const DWORD status = getIpNetTable(nullptr, nullptr, FALSE);
    // The next check would fail for a decoy too; this one says in its message what went wrong.
    EXPECT_NE(status, kDecoyStatus) << "the decoy's entry point was called";
    EXPECT_EQ(status, ERROR_INVALID_PARAMETER);
    EXPECT_EQ(FreeLibrary(module), TRUE);
}

// What is placed at the module path. Partial has GetIpNetTable but lacks GetAdaptersInfo.
enum class ModuleFile { None, StandIn, Partial, NotAnObject };

// One arrangement of files and what the probe should print. expectAdapters and expectStatus are
// read only when expectLoaded is true, so the refused cases fill them with "" and 0.
struct LayoutCase {
    const char* label;
    ModuleFile module;
    bool decoys;  // in the working directory, beside the program and on LD_LIBRARY_PATH
    bool expectLoaded;
    const char* expectAdapters;
    DWORD expectStatus;
};

// A copy of the probe program in a tree of our own, so that the module beside it is ours to choose.
struct ProbeTree {
    ProbeTree()
    {
        fs::create_directories(bin);
        // Only the module's directory is made. The path itself stays free, so that a test can put
        // a file, a link, a directory or a FIFO there.
        fs::create_directories(module.parent_path());
        fs::create_directories(cwd);
        fs::copy_file(QN_PROBE, program);
        fs::permissions(program, fs::perms::owner_all);
    }
    // Members are initialised in declaration order, and each path is built from earlier ones:
    // temp, then bin, then program and module. Moving temp or bin down would make the others read
    // an unconstructed object.
    TempDir temp;
    const fs::path bin = temp.path() / "prefix" / "bin";
    const fs::path program = bin / "net_module_probe";
    const fs::path module = expectedModulePath(bin);
    const fs::path cwd = temp.path() / "cwd";
};

class ModuleLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ModuleLayout, LoadsOnlyTheModuleBesideTheProgram)
{
    const LayoutCase& c = GetParam();
    ProbeTree tree;
    const TempDir& temp = tree.temp;
    const fs::path& bin = tree.bin;
    const fs::path& program = tree.program;
    const fs::path& module = tree.module;
    const fs::path& cwd = tree.cwd;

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
        // The temporary stream is flushed and closed at the end of this statement, well before the
        // probe opens the file.
        std::ofstream(module) << "not a shared object\n";
        break;
    }
    std::string libraryPath;
    if (c.decoys) {
        placeDecoys(cwd);
        placeDecoys(bin);
        placeDecoys(temp.path() / "lib");
        // The search path names two decoy directories, so a lookup that fell back to it would
        // succeed with the wrong library.
        libraryPath = (temp.path() / "lib").string() + ":" + cwd.string();
    }

    const ProbeRun run = runProbe(program, cwd, libraryPath);
    // Zero is expected for refused modules too: the probe has to report a failed load and end
    // normally.
    ASSERT_EQ(run.exitStatus, 0);
    const auto value = [&](const std::string& key) {
        const auto it = run.values.find(key);
        // A marker keeps a key that was never printed apart from one printed as "0" or with
        // nothing after the '='.
        return it != run.values.end() ? it->second : std::string("<absent>");
    };
    // Checked in every layout, as the path is worked out from the program's place whether or not a
    // module stands there.
    EXPECT_EQ(value("path"), module.string());
    EXPECT_EQ(value("loaded"), c.expectLoaded ? "1" : "0");
    if (c.expectLoaded) {
        EXPECT_EQ(value("GetIpNetTable"), "1");
        EXPECT_EQ(value("GetAdaptersInfo"), c.expectAdapters);
        EXPECT_EQ(value("status"), std::to_string(c.expectStatus));
        EXPECT_EQ(value("freed"), "1");
    } else {
        // After a failed load the probe should not get as far as looking up entry points.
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

// The real module's bytes, and where its ELF structures lie in them.
struct ModuleImage {
    std::vector<char> bytes;
    Elf64_Ehdr header{};
    std::vector<Elf64_Phdr> segments;

    static ModuleImage real()
    {
        ModuleImage image;
        std::ifstream in(QN_REAL_MODULE, std::ios::binary);
        image.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // A file that could not be opened leaves bytes empty and is caught here as well.
        if (image.bytes.size() < sizeof image.header)
            throw std::runtime_error("the built module is too short to be one");
        std::memcpy(&image.header, image.bytes.data(), sizeof image.header);
        for (std::size_t i = 0; i < image.header.e_phnum; ++i) {
            Elf64_Phdr segment{};
            // Headers are copied out because a char buffer promises no alignment for them. With
            // e_phoff 64 and 56-byte entries, entry 1 is read from offset 120.
            std::memcpy(&segment, image.bytes.data() + image.header.e_phoff + i * sizeof segment, sizeof segment);
            image.segments.push_back(segment);
        }
        return image;
    }

    // An offset in the middle of the loadable segment that lies furthest into the file, past its
    // first page, so that the part cut off is whole pages that the loader maps.
    std::size_t insideLastLoadableSegment() const
    {
        const Elf64_Phdr* last = nullptr;
        // Chosen by file offset and not by table position. Segments without bytes in the file are
        // passed over, since there would be nothing to cut.
        for (const Elf64_Phdr& segment : segments)
            if (segment.p_type == PT_LOAD && segment.p_filesz > 0 && (!last || segment.p_offset > last->p_offset))
                last = &segment;
        if (!last)
            throw std::runtime_error("the built module has no loadable segment");
        // For a segment at 0x3000 with 0x400 bytes in the file, the cut falls at 0x3200.
        return std::size_t(last->p_offset + last->p_filesz / 2);
    }

    // An offset inside the loadable segment that holds the code, well before the file's end.
    std::size_t insideCode() const
    {
        // More than two pages are required so that over a page of code is missing after the cut. A
        // segment at 0x1000 with 0x5000 bytes is cut at 0x2000, which loses its last 0x4000 bytes.
        for (const Elf64_Phdr& segment : segments)
            if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) && segment.p_filesz > 2 * 4096)
                return std::size_t(segment.p_offset + 4096);
        throw std::runtime_error("the built module has no code segment of several pages");
    }

    void write(const fs::path& to, std::size_t length) const
    {
        std::ofstream out(to, std::ios::binary | std::ios::trunc);
        // The length is capped at the bytes held, so a larger one writes the complete module.
        out.write(bytes.data(), std::streamsize(std::min(length, bytes.size())));
    }
    void write(const fs::path& to) const { write(to, bytes.size()); }
};

// ModuleImage uses the Elf64 structures throughout, and a 32-bit build would read its own module
// through the wrong layout.
static_assert(sizeof(void*) == 8, "the damaged-module cases read the real module as a 64-bit object");

struct DamageCase {
    const char* label;
    // Has to create whatever stands at module. The scratch directory holds the targets of links,
    // away from the module's own directory.
    std::function<void(const ModuleImage&, const fs::path& module, const fs::path& scratch)> make;
    bool expectLoaded;
};

// GoogleTest finds this by argument-dependent lookup; without it a failure would show the struct
// as raw bytes.
void PrintTo(const DamageCase& c, std::ostream* out)
{
    *out << c.label;
}

class DamagedModule : public ::testing::TestWithParam<DamageCase> {};

// A module that cannot be loaded gives a null handle: the probe ends normally, having loaded nothing.
TEST_P(DamagedModule, IsRefusedBeforeItIsMapped)
{
    const DamageCase& c = GetParam();
    // Read once and shared by the cases in this process, hence const: a case that alters bytes
    // works on its own copy.
    static const ModuleImage image = ModuleImage::real();
    ProbeTree tree;
    const fs::path scratch = tree.temp.path() / "scratch";
    fs::create_directories(scratch);
    c.make(image, tree.module, scratch);

    const ProbeRun run = runProbe(tree.program, tree.cwd, "");
    // Checked before the exit status so that the message names the signal. Touching a mapped page
    // beyond the end of a cut file raises SIGBUS, and a probe stuck in the loader ends by SIGALRM.
    ASSERT_EQ(run.signal, 0) << "the probe was killed by signal " << run.signal << " (" << ::strsignal(run.signal)
                             << ")";
    ASSERT_EQ(run.exitStatus, 0);
    const auto value = [&](const std::string& key) {
        const auto it = run.values.find(key);
        return it != run.values.end() ? it->second : std::string("<absent>");
    };
    EXPECT_EQ(value("loaded"), c.expectLoaded ? "1" : "0");
    if (c.expectLoaded) {
        EXPECT_EQ(value("GetIpNetTable"), "1");
        EXPECT_EQ(value("GetAdaptersInfo"), "1");
        EXPECT_EQ(value("status"), std::to_string(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(value("freed"), "1");
    } else {
        EXPECT_EQ(value("GetIpNetTable"), "<absent>");
    }
}

void cutAt(const ModuleImage& image, const fs::path& module, std::size_t length)
{
    // Without this, a length at or past the end would write the whole module and the case would
    // test no damage. A failed ASSERT returns only from this function; the test goes on but is
    // marked as failed.
    ASSERT_LT(length, image.bytes.size());
    image.write(module, length);
}

// The real module with one byte of its ELF header changed.
void patched(const ModuleImage& image, const fs::path& module, std::size_t offset, unsigned char value)
{
    ModuleImage copy = image;
    // at() throws for an offset outside the module, which fails the case instead of writing past
    // the buffer.
    copy.bytes.at(offset) = char(value);
    copy.write(module);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedModule,
    ::testing::Values(
        DamageCase{"complete", [](const ModuleImage& m, const fs::path& module, const fs::path&) { m.write(module); },
                   true},
        DamageCase{"link_to_a_complete_module",
                   [](const ModuleImage& m, const fs::path& module, const fs::path& scratch) {
                       m.write(scratch / "iphlpapi.so");
                       // Together with the refused links below, this shows that what counts is the
                       // file a link leads to, not that it is a link.
                       fs::create_symlink(scratch / "iphlpapi.so", module);
                   },
                   true},
        DamageCase{"empty", [](const ModuleImage&, const fs::path& module, const fs::path&) { std::ofstream{module}; },
                   false},
        DamageCase{"cut_inside_the_elf_header",
                   [](const ModuleImage& m, const fs::path& module, const fs::path&) { cutAt(m, module, 20); }, false},
        DamageCase{"cut_after_the_elf_header",
                   [](const ModuleImage& m, const fs::path& module, const fs::path&) {
                       // The ELF header is whole, but the program headers it points to lie past
                       // the end of the file.
                       cutAt(m, module, sizeof(Elf64_Ehdr));
                   },
                   false},
        DamageCase{"cut_inside_the_program_headers",
                   [](const ModuleImage& m, const fs::path& module, const fs::path&) {
                       // With e_phoff 64 this keeps 64 + 56 + 8 = 128 bytes: the first program
                       // header and 8 bytes of the second.
                       cutAt(m, module, std::size_t(m.header.e_phoff + sizeof(Elf64_Phdr) + 8));
                   },
                   false},
        DamageCase{"cut_inside_the_code",
                   [](const ModuleImage& m, const fs::path& module, const fs::path&) {
                       // All headers can be intact here, so the cut shows only when segment
                       // extents are compared with the file's size.
                       cutAt(m, module, m.insideCode());
                   },
                   false},
        DamageCase{"cut_inside_the_last_loadable_segment",
                   [](const ModuleImage& m, const fs::path& module, const fs::path&) {
                       cutAt(m, module, m.insideLastLoadableSegment());
                   },
                   false},
        DamageCase{"cut_inside_the_section_headers",
                   [](const ModuleImage& m, const fs::path& module, const fs::path&) {
                       // Mapping goes by the program headers and needs no section headers, so a
                       // plain load could accept this file; the case expects it to be refused as
                       // incomplete.
                       cutAt(m, module, std::size_t(m.header.e_shoff + 8));
                   },
                   false},
        DamageCase{"another_architecture",
                   [](const ModuleImage& m, const fs::path& module, const fs::path&) {
                       ModuleImage copy = m;
                       // Picks a machine that differs from the build's own: AArch64, unless the
                       // module is AArch64 itself, then x86-64.
                       const Elf64_Half other = m.header.e_machine == EM_AARCH64 ? EM_X86_64 : EM_AARCH64;
                       // e_machine is two bytes wide, so patched(), which changes a single byte,
                       // does not serve here.
                       std::memcpy(copy.bytes.data() + offsetof(Elf64_Ehdr, e_machine), &other, sizeof other);
                       copy.write(module);
                   },
                   false},
        DamageCase{"the_other_word_size",
                   [](const ModuleImage& m, const fs::path& module, const fs::path&) {
                       // e_ident starts the file, so its index EI_CLASS is also the file offset.
                       patched(m, module, EI_CLASS, ELFCLASS32);
                   },
                   false},
        DamageCase{"the_other_byte_order",
                   [](const ModuleImage& m, const fs::path& module, const fs::path&) {
                       // Only the marker changes; the header's other fields keep their byte order.
                       patched(m, module, EI_DATA, ELFDATA2MSB);
                   },
                   false},
        DamageCase{"a_program_not_a_shared_object",
                   [](const ModuleImage& m, const fs::path& module, const fs::path&) {
                       // Changes the low byte of a little-endian e_type: ET_DYN, 3, becomes
                       // ET_EXEC, 2, and the high byte is 0 in both.
                       patched(m, module, offsetof(Elf64_Ehdr, e_type), ET_EXEC);
                   },
                   false},
        DamageCase{"a_directory",
                   [](const ModuleImage&, const fs::path& module, const fs::path&) { fs::create_directory(module); },
                   false},
        DamageCase{"a_dangling_link",
                   [](const ModuleImage&, const fs::path& module, const fs::path& scratch) {
                       // create_symlink does not need its target to exist, so the link is there
                       // but leads nowhere.
                       fs::create_symlink(scratch / "gone.so", module);
                   },
                   false},
        DamageCase{"a_link_to_a_directory",
                   [](const ModuleImage&, const fs::path& module, const fs::path& scratch) {
                       fs::create_symlink(scratch, module);
                   },
                   false},
        DamageCase{"a_fifo",
                   [](const ModuleImage&, const fs::path& module, const fs::path&) {
                       // Opening a FIFO for reading normally waits for a writer, and none comes. A
                       // loader that opened it that way would hang until the probe's alarm, and
                       // the signal check would report it.
                       ASSERT_EQ(::mkfifo(module.c_str(), 0600), 0);
                   },
                   false}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
