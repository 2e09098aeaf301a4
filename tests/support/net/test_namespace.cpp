// Test-owned network namespaces, cleaned up on every way out short of SIGKILL.
#include "tests/support/net/test_namespace.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qntest {
namespace {

// Paths of live namespaces for the signal handler; fixed storage, no allocation there.
constexpr std::size_t kSlots = 16;
// An entry means something only while the flag with the same index in g_used is set; forget clears
// the flag and leaves the old text behind.
std::array<std::array<char, 128>, kSlots> g_paths{};
std::array<std::atomic<bool>, kSlots> g_used{};

void removeAllFromSignal(int signal)
{
    for (std::size_t i = 0; i < kSlots; ++i) {
        if (g_used[i].load()) {
            // What `ip netns del` does, with async-signal-safe calls only.
            umount2(g_paths[i].data(), MNT_DETACH);
            unlink(g_paths[i].data());
        }
    }
    // With the default action back in place, raising the signal again ends the process by that
    // same signal, so whoever started the test sees the true cause of death.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void installHandlers()
{
    // The initializer of a function-local static runs once per process, so each TestNamespace can
    // call this without installing the handlers again.
    static const bool installed = [] {
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
            std::signal(signal, removeAllFromSignal);
        return true;
    }();
    (void)installed;
}

// Takes the first free slot and returns its index, or -1 when all sixteen are in use. The path
// with its terminator has to fit in 128 bytes, because forget compares it whole.
int remember(const std::string& name)
{
    for (std::size_t i = 0; i < kSlots; ++i) {
        if (!g_used[i].load()) {
            std::snprintf(g_paths[i].data(), g_paths[i].size(), "/run/netns/%s", name.c_str());
            // Set last, so a signal that arrives during the snprintf does not find a half-written
            // path marked as live.
            g_used[i].store(true);
            return static_cast<int>(i);
        }
    }
    return -1;
}

void forget(const std::string& name)
{
    const std::string path = "/run/netns/" + name;
    for (std::size_t i = 0; i < kSlots; ++i) {
        if (g_used[i].load() && path == g_paths[i].data())
            g_used[i].store(false);
    }
}

// The process id keeps test programs running side by side apart, and the counter separates names
// within one. In process 4242 the third name with tag "arp" is qn-iph-4242-3-arp.
std::string uniqueName(const std::string& tag)
{
    static int counter = 0;
    return "qn-iph-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + "-" + tag;
}

}  // namespace

CommandResult run(const std::string& command)
{
    CommandResult result{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char chunk[4096];
    std::size_t got;
    // Reads to the end of the output before pclose waits; a command with more output than the pipe
    // holds could otherwise block.
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        result.output.append(chunk, got);
    const int status = pclose(pipe);
    // A shell that ends with exit 3 gives 3; one killed by a signal, or a failed pclose, gives -1.
    result.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TestNamespace::TestNamespace(const std::string& tag) : name_(uniqueName(tag))
{
    installHandlers();
    // The path is noted before the namespace exists, so a signal during the creation can still
    // clean up. If nothing is there yet, the handler's calls just fail.
    if (remember(name_) < 0) {
        ADD_FAILURE() << "too many test namespaces at once";
        return;
    }
    const CommandResult made = run("ip netns add " + name_ + " 2>&1");
    if (made.status != 0) {
        forget(name_);
        ADD_FAILURE() << "cannot create namespace " << name_ << ": " << made.output;
    }
}

TestNamespace::~TestNamespace()
{
    const CommandResult removed = run("ip netns del " + name_ + " 2>&1");
    if (removed.status != 0)
        ADD_FAILURE() << "cannot remove namespace " << name_ << ": " << removed.output;
    // Forgotten only after the removal, so a signal that comes while ip is still working finds the
    // path.
    forget(name_);
}

CommandResult TestNamespace::ip(const std::string& arguments) const
{
    CommandResult result = run("ip -n " + name_ + " " + arguments + " 2>&1");
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    // The caller gets the output of a failed command too.
    EXPECT_EQ(result.status, 0) << "ip -n " << name_ << " " << arguments << ": " << result.output;
    return result;
}

void TestNamespace::ipBatch(const std::vector<std::string>& lines) const
{
    const std::string command = "ip -n " + name_ + " -batch - 2>&1";
    FILE* pipe = popen(command.c_str(), "w");
    ASSERT_NE(pipe, nullptr) << command;
    for (const std::string& line : lines)
        std::fprintf(pipe, "%s\n", line.c_str());
    // pclose first closes the writing end, which is how ip learns that the batch is over, and then
    // waits for its exit status.
    const int status = pclose(pipe);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << " failed";
}

InNamespace::InNamespace(const TestNamespace& ns)
{
    // setns moves only the calling thread, so the way back has to be this thread's own namespace;
    // /proc/self would name that of the main thread. It must be opened before the switch.
    home_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const std::string path = "/run/netns/" + ns.name();
    const int target = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (home_ < 0 || target < 0 || setns(target, CLONE_NEWNET) != 0)
        ADD_FAILURE() << "cannot enter " << path << ": " << std::strerror(errno);
    // The thread stays in the namespace without this descriptor; only home_ is needed later.
    if (target >= 0)
        close(target);
}

InNamespace::~InNamespace()
{
    // The way back was never opened, so the constructor did not call setns and there is nothing to
    // undo.
    if (home_ < 0)
        return;
    if (setns(home_, CLONE_NEWNET) != 0) {
        // Running on in the wrong namespace would let later tests touch the host's tables.
        std::fprintf(stderr, "cannot return to the test's own namespace: %s\n", std::strerror(errno));
        std::abort();
    }
    close(home_);
}

void requireNamespaces()
{
    if (geteuid() != 0) {
        std::fprintf(stderr, "SKIP: needs root to create network namespaces\n");
        std::exit(77);
    }
    const std::string probe = uniqueName("probe");
    const CommandResult made = run("ip netns add " + probe + " 2>&1");
    if (made.status != 0) {
        std::fprintf(stderr, "SKIP: cannot create a network namespace: %s\n", made.output.c_str());
        std::exit(77);
    }
    // A kernel may allow namespaces and still lack veth links, so these are tried separately. The
    // result is judged only after the probe is removed, because the exit below would leave it
    // behind.
    const CommandResult veth = run("ip -n " + probe + " link add qnprobe0 type veth peer name qnprobe1 2>&1");
    const CommandResult removed = run("ip netns del " + probe + " 2>&1");
    if (removed.status != 0)
        std::fprintf(stderr, "cannot remove probe namespace %s: %s\n", probe.c_str(), removed.output.c_str());
    if (veth.status != 0) {
        std::fprintf(stderr, "SKIP: cannot create veth links in a namespace: %s\n", veth.output.c_str());
        std::exit(77);
    }
}

}  // namespace qntest
