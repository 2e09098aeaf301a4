// What the system's IP Helper library does where our Linux module differs: with more adapters
// than fit it writes nothing, and each table call reads afresh.
#include "platform/iphlpapi/iphlpapi.h"
#include "platform/net/module.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace {

class IpHelperLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        module_ = LoadLibraryA("iphlpapi.dll");
        ASSERT_NE(module_, nullptr);
        getAdaptersInfo_ = reinterpret_cast<PFNGETADAPTERSINFO>(GetProcAddress(module_, "GetAdaptersInfo"));
        getIpNetTable_ = reinterpret_cast<PFNGETIPNETTABLE>(GetProcAddress(module_, "GetIpNetTable"));
        ASSERT_NE(getAdaptersInfo_, nullptr);
        ASSERT_NE(getIpNetTable_, nullptr);
    }
    void TearDown() override
    {
        if (module_ != nullptr) {
            EXPECT_TRUE(FreeLibrary(module_));
        }
    }

    HMODULE module_ = nullptr;
    PFNGETADAPTERSINFO getAdaptersInfo_ = nullptr;
    PFNGETIPNETTABLE getIpNetTable_ = nullptr;
};

TEST_F(IpHelperLibrary, AdaptersThatDoNotFitAreNotWritten)
{
    ULONG needed = 0;
    const DWORD probe = getAdaptersInfo_(nullptr, &needed);
    if (probe == ERROR_NO_DATA)
        GTEST_SKIP() << "this machine has no adapter to overflow a buffer with";
    ASSERT_EQ(probe, ERROR_BUFFER_OVERFLOW);
    ASSERT_GE(needed, sizeof(IP_ADAPTER_INFO));

    // Room for all but the last byte: our module would fill the records that fit.
    constexpr unsigned char kUntouched = 0xA5;
    std::vector<unsigned char> buffer(needed, kUntouched);
    ULONG size = needed - 1;
    EXPECT_EQ(getAdaptersInfo_(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data()), &size), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(size, needed) << "the size all need";
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](unsigned char b) { return b == kUntouched; }))
        << "no record was written";

    // Asked again with that room, it fills and chains them from the buffer's start.
    std::vector<IP_ADAPTER_INFO> all((needed + sizeof(IP_ADAPTER_INFO) - 1) / sizeof(IP_ADAPTER_INFO));
    size = static_cast<ULONG>(all.size() * sizeof(IP_ADAPTER_INFO));
    ASSERT_EQ(getAdaptersInfo_(all.data(), &size), NO_ERROR);
    EXPECT_GT(all.front().AddressLength, 0u);
}

TEST_F(IpHelperLibrary, TableSizeProbeThenFetch)
{
    ULONG size = 0;
    std::vector<unsigned char> probe(sizeof(MIB_IPNETTABLE));
    ASSERT_EQ(getIpNetTable_(reinterpret_cast<PMIB_IPNETTABLE>(probe.data()), &size, FALSE), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_GE(size, kIpNetTableHeaderSize);
    std::vector<unsigned char> table(size);
    ULONG fetched = size;
    ASSERT_EQ(getIpNetTable_(reinterpret_cast<PMIB_IPNETTABLE>(table.data()), &fetched, FALSE), NO_ERROR);
    DWORD rows = 0;
    std::copy_n(table.data(), sizeof rows, reinterpret_cast<unsigned char*>(&rows));
    EXPECT_LE(kIpNetTableHeaderSize + rows * sizeof(MIB_IPNETROW), size);
    EXPECT_EQ(getIpNetTable_(nullptr, nullptr, FALSE), ERROR_INVALID_PARAMETER);
}

}  // namespace
