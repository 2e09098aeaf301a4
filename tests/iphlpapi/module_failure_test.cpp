// The built module when the netlink socket cannot be opened: our status, and the cause on stderr.
#include "platform/iphlpapi/iphlpapi.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace {

// No descriptor left for the process while alive: the next socket() fails with EMFILE.
class NoFreeDescriptors {
public:
    NoFreeDescriptors()
    {
        getrlimit(RLIMIT_NOFILE, &saved_);
        const int lowest = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (lowest >= 0)
            close(lowest);
        rlimit tight = saved_;
        tight.rlim_cur = static_cast<rlim_t>(lowest);
        active_ = lowest >= 0 && setrlimit(RLIMIT_NOFILE, &tight) == 0;
    }
    ~NoFreeDescriptors() { setrlimit(RLIMIT_NOFILE, &saved_); }
    [[nodiscard]] bool active() const { return active_; }

private:
    rlimit saved_{};
    bool active_ = false;
};

struct Call {
    const char* name;
    std::function<DWORD(void* module)> run;
};

void PrintTo(const Call& c, std::ostream* out) { *out << c.name; }

class ModuleFailureTest : public ::testing::TestWithParam<Call> {};

TEST_P(ModuleFailureTest, SocketFailureIsOurStatusWithItsCause)
{
    void* module = dlopen(QN_IPHLPAPI_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();

    // A sanitizer's first check of the module's dynamic types needs descriptors of its own, so
    // the call runs once while there are some; its outcome does not matter here.
    (void)GetParam().run(module);

    testing::internal::CaptureStderr();
    DWORD status;
    {
        NoFreeDescriptors limit;
        ASSERT_TRUE(limit.active());
        status = GetParam().run(module);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    dlclose(module);

    EXPECT_EQ(status, ERROR_NETLINK_SOCKET);
    EXPECT_EQ(said, "iphlpapi: cannot open netlink socket: Too many open files\n");
}

INSTANTIATE_TEST_SUITE_P(
    EntryPoints, ModuleFailureTest,
    ::testing::Values(Call{"GetIpNetTable",
                           [](void* module) {
                               auto get = reinterpret_cast<PFNGETIPNETTABLE>(dlsym(module, "GetIpNetTable"));
                               ULONG size = 0;
                               return get(nullptr, &size, FALSE);
                           }},
                      Call{"GetAdaptersInfo",
                           [](void* module) {
                               auto get = reinterpret_cast<PFNGETADAPTERSINFO>(dlsym(module, "GetAdaptersInfo"));
                               IP_ADAPTER_INFO records[2];
                               ULONG size = sizeof records;
                               return get(records, &size);
                           }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
