// The neighbour-table query and GetMacAddress over a scripted IP Helper module: the result and
// what to report per case, the boxes in that order, and the module's handling.
#include "remote_lookup/mac_query.h"
#include "remote_lookup/remote_lookup_dlg.h"

#include "platform/net/message_text.h"
#include "platform/net/winsock.h"
#include "tests/support/net/fake_iphlpapi.h"
#include "tests/support/ui/ui_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using qntest::FakeIpHelper;

// Reaches the dialog's lookup without a window.
class LookupProbe : public CRemoteLookupDlg {
public:
    using CRemoteLookupDlg::GetMacAddress;
};

constexpr const char* kRefusal =
    "Can't return local MAC address! Use 'Nembrin' from 'quistral-nembrin' instead.";
constexpr const char* kUnableToLink = "Unable to link to module";
constexpr const char* kNotSupported =
    "This function is not supported on the operating system in use on the local system.";
constexpr const char* kCannotWrite = "unable to write to memory.";

std::string systemText(DWORD code)
{
    char* text = nullptr;
    const DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM, nullptr,
        code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string s = n != 0 && text != nullptr ? std::string(text) : std::string();
    if (text != nullptr)
        LocalFree(text);
    return s;
}

// One message as a case expects it: a literal of the program, or the system text of a status,
// looked up when the case runs (the message table is not ready during static initialisation).
struct Says {
    const char* literal = nullptr;
    DWORD status = 0;
    std::string text() const { return literal != nullptr ? std::string(literal) : systemText(status); }
};
Says says(const char* literal) { return {literal, 0}; }
Says textOf(DWORD status) { return {nullptr, status}; }

constexpr const char* kHost = "192.168.7.20";
const FakeIpHelper::Row kHostRow = FakeIpHelper::row(kHost, {0x00, 0x1b, 0x21, 0x0a, 0x9f, 0xa0});
constexpr const char* kHostMac = "00 - 1b - 21 - 0a - 9f - a0";
const FakeIpHelper::Row kHostSecondRow = FakeIpHelper::row(kHost, {0xde, 0xad, 0xbe, 0xef, 0x00, 0x02}, 3);
const FakeIpHelper::Row kOtherRow = FakeIpHelper::row("192.168.7.1", {0x02, 0x00, 0x00, 0x00, 0x00, 0x01});
const FakeIpHelper::Row kLoopbackRow = FakeIpHelper::row("127.0.0.1", {0x02, 0x42, 0x42, 0x42, 0x42, 0x42});
const FakeIpHelper::Row kLoopback2Row = FakeIpHelper::row("127.0.0.2", {0x0f, 0x10, 0x9f, 0xa0, 0x01, 0xff});
// Rows of a neighbour that never answered, each as some platform reports it.
const FakeIpHelper::Row kHostFailed = FakeIpHelper::row(kHost, {0, 0, 0, 0, 0, 0}, 1, MIB_IPNET_TYPE_INVALID, 0);
const FakeIpHelper::Row kHostInvalidType = FakeIpHelper::row(kHost, {0x0a, 1, 2, 3, 4, 5}, 1, MIB_IPNET_TYPE_INVALID, 6);
const FakeIpHelper::Row kHostNoLength = FakeIpHelper::row(kHost, {0x0a, 1, 2, 3, 4, 5}, 1, MIB_IPNET_TYPE_DYNAMIC, 0);
const FakeIpHelper::Row kHostZeroBytes = FakeIpHelper::row(kHost, {0, 0, 0, 0, 0, 0}, 1, MIB_IPNET_TYPE_DYNAMIC, 6);

constexpr DWORD kStatusWithoutText = 0x2000FFFF;

struct LookupCase {
    const char* name = "";
    const char* address = kHost;
    std::vector<FakeIpHelper::Row> rows = {};
    std::vector<std::optional<DWORD>> statuses = {};  // forced status per call
    std::vector<FakeIpHelper::Row> grow = {};         // rows added after the first call
    bool keptRows = true;                              // false: the system library, which keeps none
    bool missingModule = false;
    bool missingEntryPoint = false;
    std::vector<Says> boxes = {};  // message texts in order
    std::string result = {};
    int loads = 1;  // each released exactly once
    int calls = 2;  // calls of the table function
};

const LookupCase kCases[] = {
    {.name = "loopback_refused", .address = "127.0.0.1", .rows = {kLoopbackRow}, .result = kRefusal,
     .loads = 0, .calls = 0},
    {.name = "other_loopback_looked_up", .address = "127.0.0.2", .rows = {kLoopback2Row},
     .result = "0f - 10 - 9f - a0 - 01 - ff"},
    {.name = "loopback_with_blank_looked_up", .address = " 127.0.0.1", .rows = {kLoopbackRow}, .result = ""},
    {.name = "module_missing", .missingModule = true, .boxes = {says(kUnableToLink)}, .loads = 0, .calls = 0},
    {.name = "entry_point_missing", .rows = {kHostRow}, .missingEntryPoint = true, .boxes = {says(kUnableToLink)},
     .calls = 0},
    {.name = "found", .rows = {kOtherRow, kHostRow}, .result = kHostMac},
    {.name = "no_row_for_address", .rows = {kOtherRow, kLoopbackRow}},
    {.name = "empty_table"},
    {.name = "first_of_several_rows", .rows = {kHostRow, kOtherRow, kHostSecondRow}, .result = kHostMac},
    {.name = "unanswered_rows_skipped",
     .rows = {kHostFailed, kHostInvalidType, kOtherRow, kHostNoLength, kHostZeroBytes, kHostSecondRow},
     .result = "de - ad - be - ef - 00 - 02"},
    {.name = "only_unanswered_rows", .rows = {kHostFailed, kHostInvalidType, kHostNoLength, kHostZeroBytes}},
    // A probe that fails leaves the size at 0: the fetch is then refused for want of room, and says so.
    {.name = "probe_not_supported", .rows = {kHostRow}, .statuses = {ERROR_NOT_SUPPORTED},
     .boxes = {says(kNotSupported), textOf(ERROR_INSUFFICIENT_BUFFER)}},
    {.name = "not_supported_twice", .rows = {kHostRow}, .statuses = {ERROR_NOT_SUPPORTED, ERROR_NOT_SUPPORTED},
     .boxes = {says(kNotSupported), says(kNotSupported)}},
    {.name = "probe_invalid_parameter", .rows = {kHostRow}, .statuses = {ERROR_INVALID_PARAMETER},
     .boxes = {says(kCannotWrite), textOf(ERROR_INSUFFICIENT_BUFFER)}},
    {.name = "invalid_parameter_twice", .rows = {kHostRow},
     .statuses = {ERROR_INVALID_PARAMETER, ERROR_INVALID_PARAMETER},
     .boxes = {says(kCannotWrite), says(kCannotWrite)}},
    {.name = "not_supported_then_invalid_parameter", .rows = {kHostRow},
     .statuses = {ERROR_NOT_SUPPORTED, ERROR_INVALID_PARAMETER}, .boxes = {says(kNotSupported), says(kCannotWrite)}},
    {.name = "fetch_not_supported", .rows = {kHostRow}, .statuses = {std::nullopt, ERROR_NOT_SUPPORTED},
     .boxes = {says(kNotSupported)}},
    {.name = "fetch_invalid_parameter", .rows = {kHostRow}, .statuses = {std::nullopt, ERROR_INVALID_PARAMETER},
     .boxes = {says(kCannotWrite)}},
    // Every other failed fetch says what failed: an empty MAC alone reads as "no such neighbour".
    {.name = "fetch_insufficient_buffer", .rows = {kHostRow}, .statuses = {std::nullopt, ERROR_INSUFFICIENT_BUFFER},
     .boxes = {textOf(ERROR_INSUFFICIENT_BUFFER)}},
    {.name = "fetch_other_status", .rows = {kHostRow}, .statuses = {std::nullopt, ERROR_NETLINK_IO},
     .boxes = {textOf(ERROR_NETLINK_IO)}},
    {.name = "fetch_status_without_text", .rows = {kHostRow}, .statuses = {std::nullopt, kStatusWithoutText},
     .boxes = {says("Error #536936447")}},
    {.name = "probe_text_then_fetch_text", .rows = {kHostRow}, .statuses = {ERROR_NETLINK_BUSY, ERROR_NETLINK_BUSY},
     .boxes = {textOf(ERROR_NETLINK_BUSY), textOf(ERROR_NETLINK_BUSY)}},
    // A probe that answers 0 leaves the size at 0, so the fetch is refused for want of room.
    {.name = "probe_succeeds_without_message", .rows = {kHostRow}, .statuses = {NO_ERROR},
     .boxes = {textOf(ERROR_INSUFFICIENT_BUFFER)}},
    {.name = "probe_and_fetch_succeed_on_nothing", .rows = {kHostRow}, .statuses = {NO_ERROR, NO_ERROR}},
    {.name = "probe_status_without_text", .rows = {kHostRow}, .statuses = {kStatusWithoutText}, .calls = 1},
    // The fetch is answered from the rows the probe read, so growth cannot fail it.
    {.name = "table_grew_between_calls", .rows = {kHostRow}, .grow = {kOtherRow}, .result = kHostMac},
    // The system's library keeps nothing: the fetch finds the table grown, and says it failed.
    {.name = "table_grew_between_calls_without_kept_rows", .rows = {kHostRow}, .grow = {kOtherRow},
     .keptRows = false, .boxes = {textOf(ERROR_INSUFFICIENT_BUFFER)}},
    {.name = "table_unchanged_without_kept_rows", .rows = {kOtherRow, kHostRow}, .keptRows = false,
     .result = kHostMac},
};

std::vector<std::string> textsOf(const std::vector<Says>& boxes)
{
    std::vector<std::string> texts;
    for (const Says& box : boxes)
        texts.push_back(box.text());
    return texts;
}

class GetMacAddressTest : public testing::TestWithParam<LookupCase> {
protected:
    qntest::RecordingPresenter presenter;
    FakeIpHelper module;


    void script(const LookupCase& c)
    {
        module.rows = c.rows;
        module.ipNetStatus = c.statuses;
        module.growAfterFirstCall = c.grow;
        module.keepsRows = c.keptRows;
        module.missingModule = c.missingModule;
        module.missingGetIpNetTable = c.missingEntryPoint;
    }

    void expectModuleUse(const LookupCase& c)
    {
        EXPECT_EQ(module.loads, c.loads);
        EXPECT_EQ(module.frees, c.loads);
        EXPECT_EQ(module.badFrees, 0);
        EXPECT_EQ(module.ipNetCalls, c.calls);
        if (c.calls > 0) {
            // The first call only learns the size.
            EXPECT_EQ(module.ipNetSizesIn.front(), 0u);
        }
    }
};

// The query alone: its result and what it reports, with no box shown.
TEST_P(GetMacAddressTest, QueryReturnsResultAndReports)
{
    const LookupCase& c = GetParam();
    script(c);

    const remote_lookup::MacQuery query = remote_lookup::QueryMacAddress(c.address);

    EXPECT_EQ(query.mac, c.result);
    EXPECT_EQ(query.reports, textsOf(c.boxes));
    EXPECT_TRUE(presenter.boxes.empty());
    expectModuleUse(c);
}

// The member: the same result, and each report as a box in its order.
TEST_P(GetMacAddressTest, MessagesResultAndModule)
{
    const LookupCase& c = GetParam();
    script(c);

    LookupProbe dlg;
    const CString result = dlg.GetMacAddress(CString(c.address));

    EXPECT_EQ(result.str(), c.result);
    EXPECT_EQ(presenter.texts(), textsOf(c.boxes));
    for (const auto& box : presenter.boxes)
        EXPECT_EQ(box.type & 0xF, UINT(MB_OK));
    expectModuleUse(c);
}

INSTANTIATE_TEST_SUITE_P(Cases, GetMacAddressTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

TEST_F(GetMacAddressTest, FetchAsksForTheSizeTheProbeReported)
{
    module.rows = {kOtherRow, kLoopbackRow, kHostRow};
    LookupProbe dlg;
    EXPECT_EQ(dlg.GetMacAddress(CString(kHost)).str(), kHostMac);
    EXPECT_EQ(module.ipNetSizesIn, (std::vector<ULONG>{0, 4 + 3 * 24}));
}

TEST_F(GetMacAddressTest, LoopbackAsksForNoEntryPoint)
{
    module.rows = {kLoopbackRow};
    LookupProbe dlg;
    EXPECT_EQ(dlg.GetMacAddress(CString("127.0.0.1")).str(), kRefusal);
    EXPECT_TRUE(module.symbolsAsked.empty());
}

class ProbeSystemTextTest : public testing::TestWithParam<DWORD> {
protected:
    qntest::RecordingPresenter presenter;
    FakeIpHelper module;
};

// The message names the status the probe returned, not the socket layer's last error.
TEST_P(ProbeSystemTextTest, ShowsTheTextOfTheReturnedStatus)
{
    const DWORD status = GetParam();
    const std::string expected = systemText(status);
    ASSERT_FALSE(expected.empty()) << "the message table has no text for " << status;
    ASSERT_NE(expected, systemText(DWORD(ws::WSAHOST_NOT_FOUND)));

    module.rows = {kHostRow};
    module.ipNetStatus = {status};
    ws::WSASetLastError(ws::WSAHOST_NOT_FOUND);
    LookupProbe dlg;
    EXPECT_EQ(dlg.GetMacAddress(CString(kHost)).str(), "");
    // The fetch, given the size the failed probe left (0), then names its own refusal.
    EXPECT_EQ(presenter.texts(), (std::vector<std::string>{expected, systemText(ERROR_INSUFFICIENT_BUFFER)}));
    EXPECT_EQ(module.ipNetCalls, 2);
    EXPECT_EQ(module.loads, 1);
    EXPECT_EQ(module.frees, 1);
    EXPECT_EQ(module.badFrees, 0);
}

INSTANTIATE_TEST_SUITE_P(Statuses, ProbeSystemTextTest,
                         testing::Values(ERROR_NETLINK_SOCKET, ERROR_NETLINK_IO, ERROR_NETLINK_REPLY,
                                         ERROR_NETLINK_BUSY, ERROR_NO_DATA));

class FetchSystemTextTest : public testing::TestWithParam<DWORD> {
protected:
    qntest::RecordingPresenter presenter;
    FakeIpHelper module;
};

// A fetch that fails with anything but 50 or 87 names its status, so the Find's success note
// never stands over an empty MAC without a word of why.
TEST_P(FetchSystemTextTest, ShowsTheTextOfTheReturnedStatus)
{
    const DWORD status = GetParam();
    const std::string expected = systemText(status);
    ASSERT_FALSE(expected.empty()) << "the message table has no text for " << status;

    module.rows = {kHostRow};
    module.ipNetStatus = {std::nullopt, status};
    ws::WSASetLastError(0);
    const remote_lookup::MacQuery query = remote_lookup::QueryMacAddress(kHost);
    EXPECT_EQ(query.mac, "");
    EXPECT_EQ(query.reports, std::vector<std::string>{expected});
    EXPECT_EQ(module.ipNetCalls, 2);
    EXPECT_EQ(module.frees, 1);
}

INSTANTIATE_TEST_SUITE_P(Statuses, FetchSystemTextTest,
                         testing::Values(ERROR_INSUFFICIENT_BUFFER, ERROR_NETLINK_SOCKET, ERROR_NETLINK_IO,
                                         ERROR_NETLINK_REPLY, ERROR_NETLINK_BUSY, ERROR_NO_DATA,
                                         ERROR_BUFFER_OVERFLOW));

// A module whose probe fails but claims more room than the first block has; the fetch then
// fills all the room it was told about.
class SizeClaimingModule : public platform::ModuleLoader {
public:
    SizeClaimingModule() { s_live = this; platform::setModuleLoader(this); }
    ~SizeClaimingModule() override { platform::setModuleLoader(nullptr); s_live = nullptr; }

    HMODULE load(const char*) override { ++loads; return reinterpret_cast<HMODULE>(&s_live); }
    FARPROC symbol(HMODULE, const char*) override { return reinterpret_cast<FARPROC>(&entry); }
    BOOL release(HMODULE) override { ++frees; return TRUE; }

    static DWORD entry(PMIB_IPNETTABLE table, PULONG size, BOOL)
    {
        if (s_live->calls++ == 0) {
            *size = kClaimed;
            return ERROR_NOT_SUPPORTED;
        }
        std::memset(table, 0, *size);
        const DWORD rows = (*size - 4) / 24;
        table->dwNumEntries = rows;
        MIB_IPNETROW row{};
        row.dwPhysAddrLen = 6;
        const BYTE mac[6] = {0x00, 0x1b, 0x21, 0x0a, 0x9f, 0xa0};
        std::memcpy(row.bPhysAddr, mac, sizeof mac);
        row.dwAddr = static_cast<DWORD>(ws::inet_addr(kHost));
        row.dwType = MIB_IPNET_TYPE_DYNAMIC;
        std::memcpy(reinterpret_cast<unsigned char*>(table) + 4 + (rows - 1) * 24, &row, sizeof row);
        return NO_ERROR;
    }

    static constexpr ULONG kClaimed = 4 + 8 * 24;
    static inline SizeClaimingModule* s_live = nullptr;
    int loads = 0, frees = 0, calls = 0;
};

TEST(GetMacAddressBuffer, HoldsWhateverSizeTheFetchIsGiven)
{
    qntest::RecordingPresenter presenter;
    SizeClaimingModule module;
    LookupProbe dlg;
    EXPECT_EQ(dlg.GetMacAddress(CString(kHost)).str(), kHostMac);
    EXPECT_EQ(presenter.texts(), std::vector<std::string>{kNotSupported});
    EXPECT_EQ(module.calls, 2);
    EXPECT_EQ(module.loads, 1);
    EXPECT_EQ(module.frees, 1);
}

}  // namespace
