// The IP Helper fake that dialog tests rely on, reached as the programs reach it: the module's
// logic over scripted records, and the scripted statuses on top.
#include "tests/support/net/fake_iphlpapi.h"

#include "platform/net/module.h"
#include "platform/net/winsock.h"

#include <linux/neighbour.h>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace {

using qntest::FakeIpHelper;

// Looks the entry up by name and casts it to its real signature. A null result stays null through
// the cast, so tests can check for a missing entry. Each lookup also adds the name to the fake's
// symbolsAsked.
PFNGETIPNETTABLE ipNetEntry(HMODULE module)
{
    return reinterpret_cast<PFNGETIPNETTABLE>(GetProcAddress(module, "GetIpNetTable"));
}

// Works as ipNetEntry does, for the adapter list.
PFNGETADAPTERSINFO adaptersEntry(HMODULE module)
{
    return reinterpret_cast<PFNGETADAPTERSINFO>(GetProcAddress(module, "GetAdaptersInfo"));
}

// A buffer for a table of n rows.
std::vector<std::uint32_t> tableBuffer(std::size_t bytes) { return std::vector<std::uint32_t>((bytes + 3) / 4); }
// Views the vector's words as a table; 32-bit elements give the alignment its DWORD fields need.
// tableBuffer rounds bytes up to whole words, so 28 bytes become 7. The pointer is valid only
// while the vector lives and is not resized.
PMIB_IPNETTABLE asTable(std::vector<std::uint32_t>& b) { return reinterpret_cast<PMIB_IPNETTABLE>(b.data()); }

TEST(FakeIpHelperBinding, LoadSymbolsAndFrees)
{
    FakeIpHelper fake;
    EXPECT_EQ(LoadLibraryA("wsock32.dll"), nullptr);
    // The name is in upper case here and in lower case in the other tests, so matching must ignore
    // case.
    HMODULE module = LoadLibraryA("IPHLPAPI.DLL");
    ASSERT_NE(module, nullptr);
    EXPECT_NE(ipNetEntry(module), nullptr);
    EXPECT_NE(adaptersEntry(module), nullptr);
    EXPECT_EQ(GetProcAddress(module, "GetIfTable"), nullptr);
    EXPECT_EQ(FreeLibrary(module), TRUE);
    // A second free of the same module fails and counts in badFrees, leaving frees at 1.
    EXPECT_EQ(FreeLibrary(module), FALSE);
    EXPECT_EQ(fake.loads, 1);
    EXPECT_EQ(fake.frees, 1);
    EXPECT_EQ(fake.badFrees, 1);
    // The names are kept in the order asked, including the one that was refused.
    EXPECT_EQ(fake.symbolsAsked, (std::vector<std::string>{"GetIpNetTable", "GetAdaptersInfo", "GetIfTable"}));
}

// Each true flag takes one part away from the fake; the same flag then says which pointer must be
// null.
struct MissingCase {
    const char* label;
    bool module, ipNet, adapters;
};

class FakeIpHelperMissing : public ::testing::TestWithParam<MissingCase> {};

TEST_P(FakeIpHelperMissing, GivesNull)
{
    const MissingCase& c = GetParam();
    FakeIpHelper fake;
    fake.missingModule = c.module;
    fake.missingGetIpNetTable = c.ipNet;
    fake.missingGetAdaptersInfo = c.adapters;
    HMODULE module = LoadLibraryA("iphlpapi.dll");
    // With no module there is nothing to look up or free, so that case ends after this check.
    ASSERT_EQ(module == nullptr, c.module);
    if (module == nullptr)
        return;
    EXPECT_EQ(ipNetEntry(module) == nullptr, c.ipNet);
    EXPECT_EQ(adaptersEntry(module) == nullptr, c.adapters);
    // Missing entries do not stop the module from loading, so it still has to be freed.
    EXPECT_EQ(FreeLibrary(module), TRUE);
}

INSTANTIATE_TEST_SUITE_P(Parts, FakeIpHelperMissing,
                         ::testing::Values(MissingCase{"module", true, false, false},
                                           MissingCase{"ip_net_table", false, true, false},
                                           MissingCase{"adapters_info", false, false, true},
                                           MissingCase{"both_entries", false, true, true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(FakeIpHelperTable, UnscriptedCallsAreTheModules)
{
    FakeIpHelper fake;
    // The rows are deliberately out of address order, so an unsorted and a sorted table can be
    // told apart below.
    fake.rows = {FakeIpHelper::row("10.0.0.9", {1, 2, 3, 4, 5, 6}),
                 FakeIpHelper::row("10.0.0.1", {0xa, 0xb, 0xc, 0xd, 0xe, 0xf}, 2, MIB_IPNET_TYPE_STATIC)};
    HMODULE module = LoadLibraryA("iphlpapi.dll");
    PFNGETIPNETTABLE get = ipNetEntry(module);
    ASSERT_NE(get, nullptr);

    // A null size pointer is refused before any table is sized. The fake still counts the call and
    // records its size as 0.
    EXPECT_EQ(get(nullptr, nullptr, FALSE), ERROR_INVALID_PARAMETER);
    ULONG size = 0;
    // Room for one row: 4 bytes of count plus 24. The call goes by the size passed in, which is 0,
    // and not by the real buffer.
    auto small = tableBuffer(28);
    EXPECT_EQ(get(asTable(small), &size, FALSE), ERROR_INSUFFICIENT_BUFFER);
    // The count takes 4 bytes and each row 24, so two rows need 52. The failed probe writes this
    // back for the caller to allocate.
    EXPECT_EQ(size, 4u + 2 * 24);
    // The probe's rows answer the fetch, as the module keeps them.
    fake.rows.push_back(FakeIpHelper::row("10.0.0.5", {5, 5, 5, 5, 5, 5}));
    auto buffer = tableBuffer(size);
    // A third row is now scripted, yet two come back: the probe's snapshot is used, so the size it
    // reported is still enough.
    EXPECT_EQ(get(asTable(buffer), &size, FALSE), NO_ERROR);
    EXPECT_EQ(size, 4u + 2 * 24);
    ASSERT_EQ(asTable(buffer)->dwNumEntries, 2u);
    // With FALSE the rows keep the order in which they were scripted.
    EXPECT_EQ(asTable(buffer)->table[0].dwAddr, ws::inet_addr("10.0.0.9"));
    EXPECT_EQ(asTable(buffer)->table[1].dwType, MIB_IPNET_TYPE_STATIC);
    EXPECT_EQ(asTable(buffer)->table[1].dwIndex, 2u);
    // The hardware address field is eight bytes wide; the two after a six-byte address must be
    // zero.
    EXPECT_EQ(std::memcmp(asTable(buffer)->table[1].bPhysAddr, "\x0a\x0b\x0c\x0d\x0e\x0f\0\0", 8), 0);

    // The successful fetch used up the probe's rows, so the next call reads the script again.
    // Three rows would need 76 bytes, more than the 52 still in size, so the extra row is removed
    // first.
    fake.rows.pop_back();
    EXPECT_EQ(get(asTable(buffer), &size, TRUE), NO_ERROR);
    EXPECT_EQ(asTable(buffer)->table[0].dwAddr, ws::inet_addr("10.0.0.1")) << "TRUE sorts by address";

    EXPECT_EQ(fake.ipNetCalls, 4);
    // The sizes as passed in, before the call changes them: 0 for the null pointer, 0 for the
    // probe, then 52 twice.
    EXPECT_EQ(fake.ipNetSizesIn, (std::vector<ULONG>{0, 0, 52, 52}));
    FreeLibrary(module);
}

// A status to force and the size to pass with it. The two are independent, so success can be
// forced even with a size of 0.
struct ForcedCase {
    const char* label;
    DWORD forced;
    ULONG sizeIn;
};

class FakeIpHelperForced : public ::testing::TestWithParam<ForcedCase> {};

TEST_P(FakeIpHelperForced, ForcedStatusIsTheWholeCall)
{
    const ForcedCase& c = GetParam();
    FakeIpHelper fake;
    fake.rows = {FakeIpHelper::row("10.0.0.1", {1, 1, 1, 1, 1, 1}), FakeIpHelper::row("10.0.0.2", {2, 2, 2, 2, 2, 2}),
                 FakeIpHelper::row("10.0.0.3", {3, 3, 3, 3, 3, 3})};
    // One entry is used per call, in order. The first forces its status; nullopt hands the second
    // call to the module's logic.
    fake.ipNetStatus = {c.forced, std::nullopt};
    HMODULE module = LoadLibraryA("iphlpapi.dll");
    PFNGETIPNETTABLE get = ipNetEntry(module);
    auto buffer = tableBuffer(4 + 3 * 24);
    // A marker that no real count would match. It must survive the forced call, which shows that
    // nothing is written even when the status is success.
    asTable(buffer)->dwNumEntries = 0xFFFFFFFF;
    ULONG size = c.sizeIn;
    EXPECT_EQ(get(asTable(buffer), &size, FALSE), c.forced);
    // A forced status does not update the size, so a caller told that the buffer is too small
    // learns no new size from it.
    EXPECT_EQ(size, c.sizeIn);
    EXPECT_EQ(asTable(buffer)->dwNumEntries, 0xFFFFFFFFu);
    // The second call has no script: the module answers.
    size = 4 + 3 * 24;
    // 76 bytes is exactly 4 + 3 * 24, so a fetch without a probe before it succeeds when the room
    // is already enough.
    EXPECT_EQ(get(asTable(buffer), &size, FALSE), NO_ERROR);
    EXPECT_EQ(asTable(buffer)->dwNumEntries, 3u);
    FreeLibrary(module);
}

INSTANTIATE_TEST_SUITE_P(Statuses, FakeIpHelperForced,
                         ::testing::Values(ForcedCase{"insufficient_buffer", 122, 0},
                                           ForcedCase{"ok_without_room", 0, 0},
                                           ForcedCase{"ok_with_all_room", 0, 76},
                                           ForcedCase{"not_supported", 50, 76},
                                           ForcedCase{"invalid_parameter", 87, 0},
                                           ForcedCase{"other", 31, 76}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(FakeIpHelperTable, GrowsAfterTheFirstCall)
{
    FakeIpHelper fake;
    fake.rows = {FakeIpHelper::row("10.0.0.1", {1, 1, 1, 1, 1, 1})};
    // These rows join the table once the first call has been answered, which imitates a neighbour
    // table that grows between probe and fetch.
    fake.growAfterFirstCall = {FakeIpHelper::row("10.0.0.2", {2, 2, 2, 2, 2, 2})};
    HMODULE module = LoadLibraryA("iphlpapi.dll");
    PFNGETIPNETTABLE get = ipNetEntry(module);
    auto buffer = tableBuffer(100);
    ULONG size = 0;
    EXPECT_EQ(get(asTable(buffer), &size, FALSE), ERROR_INSUFFICIENT_BUFFER);
    // One row: 4 + 24. The added row is not counted yet.
    EXPECT_EQ(size, 28u);
    // The fetch succeeds with size 28 because it is answered from the probe's snapshot, although
    // the table now has two rows.
    EXPECT_EQ(get(asTable(buffer), &size, FALSE), NO_ERROR) << "the rows the probe read";
    EXPECT_EQ(asTable(buffer)->dwNumEntries, 1u);
    // The snapshot was spent by the successful fetch. This call sees both rows, needs 52 bytes and
    // finds only 28 in size.
    EXPECT_EQ(get(asTable(buffer), &size, FALSE), ERROR_INSUFFICIENT_BUFFER) << "read afresh";
    EXPECT_EQ(size, 52u);
    EXPECT_EQ(fake.rows.size(), 2u) << "grows once only";
    FreeLibrary(module);
}

struct AdapterCase {
    const char* label;
    std::size_t adapters;
    std::size_t room;  // records
    bool nullBuffer;
    bool nullLength;
    // Replaces only the returned status: records and length are still written, unlike a forced
    // status for the neighbour table.
    std::optional<DWORD> forced;
    DWORD expectedStatus;
    // Records written, which can be above 0 even when the call fails.
    std::size_t expectedFilled;
    // The length after the call. It equals room when the call leaves it alone and the full number
    // of adapters when the room is too small.
    std::size_t expectedLength;  // records
};

class FakeIpHelperAdapters : public ::testing::TestWithParam<AdapterCase> {};

TEST_P(FakeIpHelperAdapters, FillsAndChains)
{
    const AdapterCase& c = GetParam();
    FakeIpHelper fake;
    for (std::size_t i = 0; i < c.adapters; ++i)
        fake.adapters.push_back(FakeIpHelper::adapter({2, 0, 0, 0, 0, BYTE(i), 0, 0}, 6, DWORD(i + 1)));
    fake.adaptersStatus = c.forced;
    HMODULE module = LoadLibraryA("iphlpapi.dll");
    PFNGETADAPTERSINFO get = adaptersEntry(module);
    ASSERT_NE(get, nullptr);

    // One record more than the length admits, as a guard against writing past the end.
    std::vector<IP_ADAPTER_INFO> buffer(c.room + 1);
    // Marks each record as untouched; scripted indexes start at 1 and stay far below this value.
    for (auto& record : buffer)
        record.Index = 0xFFFFFFFF;
    ULONG length = ULONG(c.room * sizeof(IP_ADAPTER_INFO));
    EXPECT_EQ(get(c.nullBuffer ? nullptr : buffer.data(), c.nullLength ? nullptr : &length), c.expectedStatus);
    EXPECT_EQ(length, c.expectedLength * sizeof(IP_ADAPTER_INFO));

    std::size_t filled = 0;
    // An untouched first record means that nothing was filled. Walking the chain anyway would
    // count that record, since the walk starts at the buffer itself.
    if (buffer[0].Index != 0xFFFFFFFF) {
        for (const IP_ADAPTER_INFO* p = buffer.data(); p != nullptr; p = p->Next) {
            // Checked before indexing, so a chain that fails to end within the room stops the test
            // instead of running past the buffer or looping.
            ASSERT_LT(filled, c.room);
            EXPECT_EQ(p, &buffer[filled]) << "chained from the buffer's start";
            EXPECT_EQ(p->Index, filled + 1);
            EXPECT_EQ(p->Address[5], filled);
            ++filled;
        }
    }
    EXPECT_EQ(filled, c.expectedFilled);
    EXPECT_EQ(buffer[c.room].Index, 0xFFFFFFFFu) << "nothing written past the room given";
    FreeLibrary(module);
}

// With 17 adapters and room for 16, the call fills 16, ends the chain there and reports the length
// for 17. With a null buffer it writes only the length needed, 3 records. With no adapters the
// length stays at 16. The last row combines a forced status with a partial fill: 2 of 5 records
// are written and the length for 5 is reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, FakeIpHelperAdapters,
    ::testing::Values(AdapterCase{"none", 0, 16, false, false, std::nullopt, ERROR_NO_DATA, 0, 16},
                      AdapterCase{"three", 3, 16, false, false, std::nullopt, NO_ERROR, 3, 16},
                      AdapterCase{"exactly_full", 16, 16, false, false, std::nullopt, NO_ERROR, 16, 16},
                      AdapterCase{"one_too_many", 17, 16, false, false, std::nullopt, ERROR_BUFFER_OVERFLOW, 16, 17},
                      AdapterCase{"null_buffer_sizes", 3, 16, true, false, std::nullopt, ERROR_BUFFER_OVERFLOW, 0, 3},
                      AdapterCase{"null_length", 3, 16, false, true, std::nullopt, ERROR_INVALID_PARAMETER, 0, 16},
                      AdapterCase{"forced_status", 3, 16, false, false, DWORD(31), 31, 3, 16},
                      AdapterCase{"forced_partial", 5, 2, false, false, DWORD(ERROR_NETLINK_IO), ERROR_NETLINK_IO, 2, 5}),
    [](const auto& info) { return std::string(info.param.label); });

// The records the fake's route source holds are the ones the kernel would report for such a row
// and such an adapter.
TEST(FakeIpHelperHelpers, RowAndAdapterRecords)
{
    // The last argument is the length of the hardware address: 4 keeps only the first four of the
    // six bytes given.
    const FakeIpHelper::Row r = FakeIpHelper::row("192.0.2.1", {0x02, 0x1a, 0x0b, 0xff, 0x00, 0x7e}, 7,
                                                  MIB_IPNET_TYPE_STATIC, 4);
    EXPECT_EQ(r.address.text(), "192.0.2.1");
    EXPECT_EQ(r.ifindex, 7u);
    // The table type becomes a kernel neighbour state: static gives NUD_PERMANENT, invalid gives
    // NUD_FAILED, and leaving the type out gives NUD_REACHABLE.
    EXPECT_EQ(r.state, NUD_PERMANENT);
    EXPECT_EQ(r.linkAddress.colonText(), "02:1a:0b:ff");
    EXPECT_EQ(FakeIpHelper::row("192.0.2.1", {1, 2, 3, 4, 5, 6}).state, NUD_REACHABLE);
    EXPECT_EQ(FakeIpHelper::row("192.0.2.1", {1, 2, 3, 4, 5, 6}, 1, MIB_IPNET_TYPE_INVALID).state, NUD_FAILED);
    // Length 0 gives an empty link address, whatever bytes are passed.
    EXPECT_TRUE(FakeIpHelper::row("192.0.2.1", {1, 2, 3, 4, 5, 6}, 1, MIB_IPNET_TYPE_DYNAMIC, 0).linkAddress.empty());

    // The second argument says how many of the eight bytes count: 8 keeps them all, while 4 keeps
    // 01:02:03:04.
    const FakeIpHelper::Adapter a = FakeIpHelper::adapter({1, 2, 3, 4, 5, 6, 7, 8}, 8, 3, "wlan0");
    EXPECT_EQ(a.name, "wlan0");
    EXPECT_EQ(a.address.colonText(), "01:02:03:04:05:06:07:08");
    EXPECT_EQ(a.index, 3u);
    EXPECT_EQ(FakeIpHelper::adapter({1, 2, 3, 4, 5, 6, 7, 8}, 4).address.colonText(), "01:02:03:04");
}

}  // namespace
