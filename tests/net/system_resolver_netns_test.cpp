// The system resolver against a hosts file of our own, inside network and mount namespaces
// that this process makes for itself: names resolve forward and back without any network, and
// names the file lacks go to a name server on the namespace's own loopback, where none listens.
#include "platform/net/resolver.h"
#include "platform/net/winsock.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kManyAliases = 300;           // needs more than the first 1 KiB buffer
constexpr std::size_t kHugeAliasBytes = 1300 * 1024; // more than the largest buffer we allow

// Adding 100000 keeps the number at six digits, so the names share one length of 24 characters:
// with a space before each, 300 of them take 7500 bytes.
std::string alias(std::size_t i) { return "alias-number-" + std::to_string(100000 + i) + ".test"; }

// Ends the whole process, not just one test. Exit code 77 is what Automake-style harnesses count
// as skipped instead of failed.
[[noreturn]] void skip(const char* what)
{
    std::fprintf(stderr, "skipped: cannot %s: %s (needs root and namespaces)\n", what, std::strerror(errno));
    std::exit(77);
}

void writeHosts(const fs::path& path)
{
    std::ofstream hosts(path);
    hosts << "127.0.0.1 localhost\n"
          << "10.77.0.1 zeta.test zeta\n"
          << "10.77.0.7 back.test\n"
          << "10.77.0.7 front.test\n";
    hosts << "10.77.0.8 many.test";
    for (std::size_t i = 0; i < kManyAliases; ++i)
        hosts << ' ' << alias(i);
    hosts << '\n';
}

// A line this long fails every lookup that reads past it, so it has a file of its own.
void writeHugeHosts(const fs::path& path)
{
    std::ofstream hosts(path);
    hosts << "10.77.0.9 huge.test";
    // Runs 1331200 / 26 = 51200 times; counting from 10000000 keeps the numbers distinct and eight
    // digits wide.
    for (std::size_t written = 0; written < kHugeAliasBytes; written += 26)
        hosts << " huge-alias-" << 10000000 + written / 26 << ".test";
    hosts << '\n';
}

// googletest wraps the whole run in SetUp and TearDown, so the tests share one pair of namespaces,
// one /etc/hosts and the static dir_.
class HostsNamespace : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Moves the calling thread alone; threads started from it later inherit the new
        // namespaces.
        if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0)
            skip("make network and mount namespaces");
        // Private first, so that the bind mounts below never reach the machine's own namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            skip("make the mount namespace private");

        // mkdtemp writes the final name over the six X characters, so the string must be writable
        // and dir_ is taken from it afterwards.
        std::string pattern = (fs::temp_directory_path() / "qn-resolver-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            skip("make a temporary directory");
        dir_ = pattern;
        writeHosts(dir_ / "hosts");
        writeHugeHosts(hugeHostsPath());
        // The unnamed stream closes at the end of the statement, so the file is complete before it
        // is mounted. One attempt of one second keeps the lookups in Miss short.
        std::ofstream(dir_ / "resolv.conf") << "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n";
        bind(dir_ / "hosts", "/etc/hosts");
        bind(dir_ / "resolv.conf", "/etc/resolv.conf");
        bringLoopbackUp();
        ws::setResolver(nullptr);
    }

    void TearDown() override
    {
        // The namespaces end with the process; the files are ours to remove.
        ::umount("/etc/hosts");
        ::umount("/etc/resolv.conf");
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // In the folder of our own, like every file the test writes.
    static fs::path hugeHostsPath() { return dir_ / "huge-hosts"; }

    static void bind(const fs::path& from, const char* onto)
    {
        if (!fs::exists(onto))
            std::ofstream{onto};  // in our private mount namespace only
        if (::mount(from.c_str(), onto, nullptr, MS_BIND, nullptr) != 0)
            skip("bind-mount a file of our own over /etc");
    }

    static void bringLoopbackUp()
    {
        // The socket carries no traffic: the ioctls just need a descriptor that belongs to the new
        // network namespace, where the loopback starts out down.
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            skip("open a socket in the new namespace");
        ifreq request{};
        std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
        // Reads the flags, adds IFF_UP and writes them back, so the other flags survive; a failed
        // read skips the write. The outcome is kept in ok so that the descriptor is closed before
        // skip ends the process.
        const bool ok = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0 &&
                        (request.ifr_flags |= IFF_UP, ::ioctl(fd, SIOCSIFFLAGS, &request) == 0);
        ::close(fd);
        if (!ok)
            skip("bring the namespace's loopback up");
    }

    static inline fs::path dir_;
};

// Registers the environment during static initialization, before RUN_ALL_TESTS. googletest owns
// the object from then on, so it must not be deleted here.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new HostsNamespace);

std::array<std::uint8_t, 4> first(const ws::hostent* record)
{
    std::array<std::uint8_t, 4> a{};
    std::memcpy(a.data(), record->h_addr_list[0], 4);
    return a;
}

struct ForwardCase {
    const char* label;
    const char* name;
    const char* expectedName;
    std::array<std::uint8_t, 4> expectedAddress;
};

class ForwardLookup : public ::testing::TestWithParam<ForwardCase> {};

TEST_P(ForwardLookup, AnswersFromOurHostsFile)
{
    const ForwardCase& c = GetParam();
    // A non-zero seed, so that the check for 0 below proves that a successful lookup clears the
    // last error.
    ws::WSASetLastError(4242);
    ws::hostent* record = ws::gethostbyname(c.name);
    ASSERT_NE(record, nullptr) << "last error " << ws::WSAGetLastError();
    EXPECT_EQ(ws::WSAGetLastError(), 0);
    EXPECT_STREQ(record->h_name, c.expectedName);
    EXPECT_EQ(first(record), c.expectedAddress);
}

// An alias and a name in capitals must both come back as the canonical name in the file's own
// spelling.
INSTANTIATE_TEST_SUITE_P(Names, ForwardLookup,
                         ::testing::Values(ForwardCase{"canonical", "zeta.test", "zeta.test", {10, 77, 0, 1}},
                                           ForwardCase{"alias", "zeta", "zeta.test", {10, 77, 0, 1}},
                                           ForwardCase{"second_line", "front.test", "front.test", {10, 77, 0, 7}},
                                           ForwardCase{"upper_case", "ZETA.TEST", "zeta.test", {10, 77, 0, 1}}),
                         [](const auto& info) { return std::string(info.param.label); });

struct ReverseCase {
    const char* label;
    std::array<std::uint8_t, 4> address;
    const char* expectedName;
};

class ReverseLookup : public ::testing::TestWithParam<ReverseCase> {};

TEST_P(ReverseLookup, AnswersFromOurHostsFile)
{
    const ReverseCase& c = GetParam();
    ws::hostent* record = ws::gethostbyaddr(reinterpret_cast<const char*>(c.address.data()), 4, AF_INET);
    ASSERT_NE(record, nullptr) << "last error " << ws::WSAGetLastError();
    EXPECT_EQ(ws::WSAGetLastError(), 0);
    EXPECT_STREQ(record->h_name, c.expectedName);
    EXPECT_EQ(first(record), c.address);
}

INSTANTIATE_TEST_SUITE_P(Addresses, ReverseLookup,
                         ::testing::Values(ReverseCase{"zeta", {10, 77, 0, 1}, "zeta.test"},
                                           ReverseCase{"first_line_wins", {10, 77, 0, 7}, "back.test"},
                                           ReverseCase{"loopback", {127, 0, 0, 1}, "localhost"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(SystemResolverInNamespace, ReverseNameShowsThroughTheForwardRecord)
{
    ws::hostent* forward = ws::gethostbyname("front.test");
    ASSERT_NE(forward, nullptr);
    // The argument points into the very record that this call refills, so the four bytes must be
    // read before the record is overwritten. The returned pointer is ignored on purpose: the old
    // one must now show back.test, although it was filled for front.test.
    ws::gethostbyaddr(forward->h_addr_list[0], 4, AF_INET);
    EXPECT_EQ(ws::WSAGetLastError(), 0);
    EXPECT_STREQ(forward->h_name, "back.test");
}

TEST(SystemResolverInNamespace, GrowsItsBufferForLongAnswers)
{
    ws::hostent* record = ws::gethostbyname("many.test");
    ASSERT_NE(record, nullptr) << "last error " << ws::WSAGetLastError();
    std::size_t aliases = 0;
    // The alias list ends with a null pointer. Counting up to it and then checking both ends shows
    // that growing the buffer lost no alias.
    while (record->h_aliases[aliases] != nullptr)
        ++aliases;
    ASSERT_EQ(aliases, kManyAliases);
    EXPECT_STREQ(record->h_aliases[0], alias(0).c_str());
    EXPECT_STREQ(record->h_aliases[kManyAliases - 1], alias(kManyAliases - 1).c_str());
}

// In a child with a mount namespace of its own, whose /etc/hosts holds only the huge line.
TEST(SystemResolverInNamespace, AnswerBeyondTheBufferBoundIsRefused)
{
    const fs::path huge = HostsNamespace::hugeHostsPath();
    // The huge file is mounted in a child so that the other tests keep their /etc/hosts. The child
    // reports through its exit code, since a failed expectation there would not reach the parent.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(huge.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0)
            ::_exit(100);
        // An exit status keeps just eight bits, so larger codes are reduced first: 11001 would
        // arrive as 1. The remainder stays below 100 and cannot be mistaken for the markers 100
        // and 101, while a code below 100 passes unchanged.
        const bool refused = ws::gethostbyname("huge.test") == nullptr;
        ::_exit(refused ? ws::WSAGetLastError() % 100 : 101);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), ws::WSA_NOT_ENOUGH_MEMORY) << "100: no namespace; 101: answered";
}

struct MissCase {
    const char* label;
    std::string name;                     // forward lookup when not empty
    std::array<std::uint8_t, 4> address;  // reverse lookup otherwise
};

// Builds a name of 253 characters, the longest a DNS name can be in text form: 245 here plus the 8
// of ".invalid". A dot at positions 9, 19 up to 239 makes labels of nine letters, far below the
// limit of 63, and the last label has five, so no dot meets the suffix's own.
std::string name253()
{
    std::string name;
    while (name.size() < 253 - 8)
        name += name.size() % 10 == 9 ? '.' : 'q';
    name.resize(253 - 8, 'q');
    return name + ".invalid";
}

class Miss : public ::testing::TestWithParam<MissCase> {};

// Not in the file: the query goes to 127.0.0.1 of our namespace, where no name server listens.
TEST_P(Miss, FailsWithAResolverCode)
{
    const MissCase& c = GetParam();
    ws::WSASetLastError(0);
    ws::hostent* record = !c.name.empty()
                              ? ws::gethostbyname(c.name.c_str())
                              : ws::gethostbyaddr(reinterpret_cast<const char*>(c.address.data()), 4, AF_INET);
    EXPECT_EQ(record, nullptr);
    const int error = ws::WSAGetLastError();
    // Both codes pass, because the test does not fix whether an unreachable name server counts as
    // "not found" or as "try again".
    EXPECT_TRUE(error == ws::WSAHOST_NOT_FOUND || error == ws::WSATRY_AGAIN) << "last error " << error;
}

INSTANTIATE_TEST_SUITE_P(Lookups, Miss,
                         ::testing::Values(MissCase{"name", "absent.invalid", {}},
                                           MissCase{"format_directives", "%s%n.invalid", {}},
                                           MissCase{"len_253", name253(), {}},
                                           MissCase{"address", "", {10, 77, 0, 99}}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
