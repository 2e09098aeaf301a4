// The Windows face of run-time binding: the system's loader by default, a test's through the seam.
#include "platform/iphlpapi/iphlpapi.h"
#include "platform/net/module.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(SystemLoader, BindsTheIpHelperLibraryByName)
{
    HMODULE module = LoadLibraryA("iphlpapi.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_NE(GetProcAddress(module, "GetIpNetTable"), nullptr);
    // GetProcAddress returns a generic function pointer, so it must be cast to the function's real
    // type before the call; a mismatch in calling convention or arguments would be undefined
    // behaviour.
    const auto pfnGetAdaptersInfo = reinterpret_cast<PFNGETADAPTERSINFO>(GetProcAddress(module, "GetAdaptersInfo"));
    ASSERT_NE(pfnGetAdaptersInfo, nullptr);
    // The entry point's own calling convention: a null size is refused without touching the stack.
    EXPECT_EQ(pfnGetAdaptersInfo(nullptr, nullptr), ERROR_INVALID_PARAMETER);
    // Balances the LoadLibraryA above; the entry points must not be called after this.
    EXPECT_TRUE(FreeLibrary(module));
}

TEST(SystemLoader, MissingLibraryGivesNull)
{
    EXPECT_EQ(LoadLibraryA("qn-no-such-library.dll"), nullptr);
}

struct RefusalCase {
    const char* name;
    const char* module;  // loaded first unless null
    const char* symbol;
};

class SymbolRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SymbolRefusal, GivesNull)
{
    const RefusalCase& c = GetParam();
    // The null_handle case loads nothing and passes the null on to GetProcAddress.
    HMODULE module = c.module != nullptr ? LoadLibraryA(c.module) : nullptr;
    EXPECT_EQ(GetProcAddress(module, c.symbol), nullptr);
    if (module != nullptr) {
        EXPECT_TRUE(FreeLibrary(module));
    }
}

// Each case spoils one argument and keeps the other valid: GetAdaptersInfo is a real export, so
// with a null handle the refusal cannot come from the name.
INSTANTIATE_TEST_SUITE_P(
    Cases, SymbolRefusal,
    ::testing::Values(RefusalCase{"null_handle", nullptr, "GetAdaptersInfo"},
                      RefusalCase{"null_name", "iphlpapi.dll", nullptr},
                      RefusalCase{"unknown_name", "iphlpapi.dll", "NoSuchEntryPoint"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SystemLoader, NullHandleIsNotReleased)
{
    EXPECT_FALSE(FreeLibrary(nullptr));
}

// Records what reaches it, so the dialog code's system names are seen to lead to the seam.
class RecordingLoader final : public platform::ModuleLoader {
public:
    // The address of marker serves as the handle: non-null, unique to this loader and not meant to
    // be dereferenced.
    HMODULE load(const char* name) override
    {
        calls.push_back(std::string("load ") + name);
        return reinterpret_cast<HMODULE>(&marker);
    }
    // Records the name but not the handle. The name must not be null, because it is appended to a
    // std::string.
    FARPROC symbol(HMODULE, const char* name) override
    {
        calls.push_back(std::string("symbol ") + name);
        return nullptr;
    }
    BOOL release(HMODULE) override
    {
        calls.push_back("release");
        return TRUE;
    }
    int marker = 0;
    std::vector<std::string> calls;
};

TEST(ModuleSeam, SubstitutedLoaderTakesEveryCall)
{
    RecordingLoader loader;
    // From here on the three module calls go to the local loader instead of the system's.
    platform::setModuleLoader(&loader);
    HMODULE module = LoadLibraryA("iphlpapi.dll");
    const FARPROC entry = GetProcAddress(module, "GetIpNetTable");
    const BOOL released = FreeLibrary(module);
    // Puts the default loader back before the checks, so that no later call reaches loader once it
    // has gone out of scope.
    platform::setModuleLoader(nullptr);

    EXPECT_EQ(module, reinterpret_cast<HMODULE>(&loader.marker));
    EXPECT_EQ(entry, nullptr);
    EXPECT_TRUE(released);
    // Comparing the whole vector checks the names, the order and that no further call was made.
    EXPECT_EQ(loader.calls, (std::vector<std::string>{"load iphlpapi.dll", "symbol GetIpNetTable", "release"}));
}

}  // namespace
