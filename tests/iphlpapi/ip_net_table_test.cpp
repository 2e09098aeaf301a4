// GetIpNetTable's sizing, copying, ordering and kept rows over a scripted source.
#include "platform/iphlpapi/failure_note.h"
#include "platform/iphlpapi/ip_net_table.h"
#include "tests/support/net/fake_route_source.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/neighbour.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <cstring>
#include <thread>
#include <vector>

namespace platform::iphlpapi {
namespace {

using qntest::FakeRouteSource;
using qntest::ipNetRow;
using qntest::neighbourOf;
using qntest::neighboursOf;

// Calls getIpNetTable on a FakeRouteSource whose rows, restart and failure the tests script, then
// compares the status, the size handed back, the bytes written and source.calls. The KeptRows
// argument links one call to the next: a call with too small a buffer leaves its rows there, and a
// following call may be answered from them without asking the source. source.calls is therefore
// how the tests tell a kept answer from a fresh read. The later tests replace the clock with a
// manual one, so the time limit on kept rows is checked without sleeping.
constexpr std::uint8_t kCanary = 0xcd;

// The order is deliberately neither rising nor falling: sorting by address must give elements 2,
// 0, 1, so an ordered answer can't be mistaken for an unsorted one.
std::vector<MIB_IPNETROW> threeRows()
{
    return {ipNetRow(10, 0, 0, 2, 3), ipNetRow(192, 168, 1, 1, 4), ipNetRow(9, 255, 255, 255, 3)};
}

// Compares whole records, so bytes of the physical address field beyond its stated length count
// too. A copy that left them unset would differ.
bool sameRow(const MIB_IPNETROW& a, const MIB_IPNETROW& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The rows start right after the 4-byte count. The pointer looks into the buffer, so it is good
// only while the vector lives unresized, and the caller must know how many rows are there.
const MIB_IPNETROW* rowsOf(const std::vector<std::uint8_t>& buffer)
{
    return reinterpret_cast<const MIB_IPNETROW*>(buffer.data() + kIpNetTableHeaderSize);
}

// One call and its outcome. The source holds the first rows entries of threeRows(), so rows may
// not exceed 3.
struct SizingCase {
    const char* name;
    std::size_t rows;
    // Serves both as the size claimed in the call and, with 64 bytes added, as the length of the
    // real buffer.
    ULONG given;
    bool withTable;
    DWORD status;
    // The needed size if the buffer was too small, otherwise the given size unchanged: 500 bytes
    // offered for a 76-byte table stay 500.
    ULONG sizeAfter;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const SizingCase& c, std::ostream* out) { *out << c.name; }

class IpNetTableSizingTest : public ::testing::TestWithParam<SizingCase> {};

TEST_P(IpNetTableSizingTest, SizesAndFills)
{
    const SizingCase& c = GetParam();
    FakeRouteSource source;
    KeptRows kept;
    const std::vector<MIB_IPNETROW> all = threeRows();
    source.rows = neighboursOf({all.begin(), all.begin() + static_cast<std::ptrdiff_t>(c.rows)});

    // Room for what the caller claims plus a canary tail that must stay untouched.
    std::vector<std::uint8_t> buffer(c.given + 64, kCanary);
    ULONG size = c.given;
    auto* table = c.withTable ? reinterpret_cast<PMIB_IPNETTABLE>(buffer.data()) : nullptr;
    const DWORD status = getIpNetTable(source, kept, table, &size, FALSE);

    EXPECT_EQ(status, c.status);
    EXPECT_EQ(size, c.sizeAfter);
    // One read even for calls that end in an error: the number of rows must be known before the
    // size can be judged. That includes enough_but_no_table, which is refused only after the read.
    EXPECT_EQ(source.calls, 1);
    // Nothing lands past the table on success, nor past the caller's size ever.
    const std::size_t limit = status == NO_ERROR ? ipNetTableSize(c.rows) : c.withTable ? c.given : 0;
    // With 500 bytes given for three rows, limit is 76 and bytes 76 to 563 must still hold the
    // canary. With 75 given, bytes 75 to 138 are checked; without a table the whole buffer is.
    // ASSERT stops at the first bad byte instead of reporting hundreds.
    for (std::size_t i = limit; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], kCanary) << "byte " << i << " written beyond the table";
    if (status == NO_ERROR) {
        // Read only on success, since after an error these bytes may still be canary.
        DWORD entries;
        std::memcpy(&entries, buffer.data(), sizeof entries);
        EXPECT_EQ(entries, c.rows);
        for (std::size_t i = 0; i < c.rows; ++i)
            EXPECT_TRUE(sameRow(rowsOf(buffer)[i], all[i])) << "row " << i;
    }
}

// 3 rows need 4 + 3 * 24 = 76 bytes; an empty table needs 4.
const SizingCase kSizingCases[] = {
    {"size_zero_probes", 3, 0, false, ERROR_INSUFFICIENT_BUFFER, 76},
    {"size_zero_with_a_table", 3, 0, true, ERROR_INSUFFICIENT_BUFFER, 76},
    {"one_byte_short", 3, 75, true, ERROR_INSUFFICIENT_BUFFER, 76},
    {"one_row_short", 3, 52, true, ERROR_INSUFFICIENT_BUFFER, 76},
    {"header_only_for_three", 3, 4, true, ERROR_INSUFFICIENT_BUFFER, 76},
    {"exactly_enough", 3, 76, true, NO_ERROR, 76},
    {"more_than_enough", 3, 500, true, NO_ERROR, 500},
    {"enough_but_no_table", 3, 76, false, ERROR_INVALID_PARAMETER, 76},
    {"empty_table_probe", 0, 0, false, ERROR_INSUFFICIENT_BUFFER, 4},
    {"empty_table_three_bytes", 0, 3, true, ERROR_INSUFFICIENT_BUFFER, 4},
    {"empty_table_fetch", 0, 4, true, NO_ERROR, 4},
    {"one_row", 1, 28, true, NO_ERROR, 28},
};

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sizes, IpNetTableSizingTest, ::testing::ValuesIn(kSizingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IpNetTableTest, NullSizeIsInvalidWithoutAsking)
{
    FakeRouteSource source;
    KeptRows kept;
    source.rows = neighboursOf(threeRows());
    // Far more than the 76 bytes that three rows need, so the null size is the only reason left to
    // refuse the call.
    std::vector<std::uint8_t> buffer(1024);
    EXPECT_EQ(getIpNetTable(source, kept, reinterpret_cast<PMIB_IPNETTABLE>(buffer.data()), nullptr, FALSE),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(getIpNetTable(source, kept, nullptr, nullptr, TRUE), ERROR_INVALID_PARAMETER);
    // The size pointer is checked before the source is read, whether or not a table is passed and
    // whatever the order flag.
    EXPECT_EQ(source.calls, 0);
}

TEST(IpNetTableTest, ProbeThenFetchGivesEveryRow)
{
    FakeRouteSource source;
    KeptRows kept;
    std::vector<MIB_IPNETROW> rows;
    // The third octet rises while the fourth falls and the interface index cycles through 2, 3 and
    // 4, so no two rows are alike and a row copied to the wrong place shows up. The table takes 4
    // + 200 * 24 = 4804 bytes.
    for (std::uint8_t i = 0; i < 200; ++i)
        rows.push_back(ipNetRow(10, 9, i, static_cast<std::uint8_t>(255 - i), 2 + i % 3));
    source.rows = neighboursOf(rows);
    ULONG size = 0;
    ASSERT_EQ(getIpNetTable(source, kept, nullptr, &size, FALSE), ERROR_INSUFFICIENT_BUFFER);
    // Exactly the size that the probe reported, with no slack: the number from the first call must
    // be enough for the second.
    std::vector<std::uint8_t> buffer(size);
    ASSERT_EQ(getIpNetTable(source, kept, reinterpret_cast<PMIB_IPNETTABLE>(buffer.data()), &size, FALSE), NO_ERROR);
    const auto* table = reinterpret_cast<const MIB_IPNETTABLE*>(buffer.data());
    ASSERT_EQ(table->dwNumEntries, rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_TRUE(sameRow(rowsOf(buffer)[i], rows[i])) << "row " << i;
}

TEST(IpNetTableTest, RestartedSourceGivesOnlyTheLastPass)
{
    FakeRouteSource source;
    KeptRows kept;
    // Four rows before the restart and three after it. Keeping both passes would ask for 4 + 7 *
    // 24 = 172 bytes and keeping only the first for 100, so the 76 expected below rules out
    // either.
    source.rowsBeforeRestart = neighboursOf({ipNetRow(10, 0, 0, 99, 2), ipNetRow(10, 0, 0, 98, 2),
                                             ipNetRow(10, 0, 0, 97, 2), ipNetRow(10, 0, 0, 96, 2)});
    const std::vector<MIB_IPNETROW> rows = threeRows();
    source.rows = neighboursOf(threeRows());
    ULONG size = 0;
    ASSERT_EQ(getIpNetTable(source, kept, nullptr, &size, FALSE), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, ipNetTableSize(3));
    std::vector<std::uint8_t> buffer(size);
    ASSERT_EQ(getIpNetTable(source, kept, reinterpret_cast<PMIB_IPNETTABLE>(buffer.data()), &size, TRUE), NO_ERROR);
    const auto* table = reinterpret_cast<const MIB_IPNETTABLE*>(buffer.data());
    ASSERT_EQ(table->dwNumEntries, 3u);
    EXPECT_TRUE(sameRow(rowsOf(buffer)[0], rows[2]));
    EXPECT_TRUE(sameRow(rowsOf(buffer)[1], rows[0]));
    EXPECT_TRUE(sameRow(rowsOf(buffer)[2], rows[1]));
}

// The kernel answers an IPv4 dump with IPv4 neighbours only; anything else is no row.
TEST(IpNetTableTest, OnlyIPv4NeighboursAreRows)
{
    FakeRouteSource source;
    KeptRows kept;
    // Given a usable interface and a permanent state, so that its address family is what sets it
    // apart from the IPv4 row.
    platform::rtnl::Neighbour v6;
    v6.address = *platform::rtnl::IpAddress::parse("2001:db8::1");
    v6.ifindex = 3;
    v6.state = NUD_PERMANENT;
    // The IPv4 row stands between two IPv6 ones, so skipping must work before and after it without
    // leaving a gap in the output.
    source.rows = {v6, neighbourOf(ipNetRow(10, 0, 0, 2, 3)), v6};
    // Room for all three, so wrongly counted IPv6 rows would not fail the call but show up as a
    // count other than 1.
    std::vector<std::uint8_t> buffer(ipNetTableSize(3));
    ULONG size = static_cast<ULONG>(buffer.size());
    ASSERT_EQ(getIpNetTable(source, kept, reinterpret_cast<PMIB_IPNETTABLE>(buffer.data()), &size, FALSE), NO_ERROR);
    const auto* table = reinterpret_cast<const MIB_IPNETTABLE*>(buffer.data());
    ASSERT_EQ(table->dwNumEntries, 1u);
    EXPECT_TRUE(sameRow(rowsOf(buffer)[0], ipNetRow(10, 0, 0, 2, 3)));
}

// The expected list must be as long as the given one: the buffer is sized from given, while the
// comparison runs over expected.
struct OrderCase {
    const char* name;
    BOOL order;
    std::vector<MIB_IPNETROW> given;
    std::vector<MIB_IPNETROW> expected;
};

void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.name; }

class IpNetTableOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(IpNetTableOrderTest, OrdersRows)
{
    const OrderCase& c = GetParam();
    FakeRouteSource source;
    KeptRows kept;
    source.rows = neighboursOf(c.given);
    ULONG size = static_cast<ULONG>(ipNetTableSize(c.given.size()));
    std::vector<std::uint8_t> buffer(size);
    ASSERT_EQ(getIpNetTable(source, kept, reinterpret_cast<PMIB_IPNETTABLE>(buffer.data()), &size, c.order), NO_ERROR);
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
        // dwAddr is already in network byte order, which is what in_addr holds, so it goes in
        // without conversion.
        in_addr got{rowsOf(buffer)[i].dwAddr};
        EXPECT_TRUE(sameRow(rowsOf(buffer)[i], c.expected[i]))
            << "row " << i << " is " << inet_ntoa(got) << " on " << rowsOf(buffer)[i].dwIndex;
    }
}

const OrderCase kOrderCases[] = {
    // Host order puts 9.255.255.255 first; comparing network-order words would not.
    {"sorted_by_address_in_host_order", TRUE,
     {ipNetRow(10, 0, 0, 2, 3), ipNetRow(192, 168, 1, 1, 4), ipNetRow(9, 255, 255, 255, 3), ipNetRow(10, 0, 0, 1, 5)},
     {ipNetRow(9, 255, 255, 255, 3), ipNetRow(10, 0, 0, 1, 5), ipNetRow(10, 0, 0, 2, 3), ipNetRow(192, 168, 1, 1, 4)}},
    {"same_address_on_two_links_keeps_kernel_order", TRUE,
     {ipNetRow(10, 0, 0, 7, 9), ipNetRow(10, 0, 0, 3, 2), ipNetRow(10, 0, 0, 7, 4)},
     {ipNetRow(10, 0, 0, 3, 2), ipNetRow(10, 0, 0, 7, 9), ipNetRow(10, 0, 0, 7, 4)}},
    {"unsorted_keeps_kernel_order", FALSE,
     {ipNetRow(10, 0, 0, 2, 3), ipNetRow(192, 168, 1, 1, 4), ipNetRow(9, 255, 255, 255, 3)},
     {ipNetRow(10, 0, 0, 2, 3), ipNetRow(192, 168, 1, 1, 4), ipNetRow(9, 255, 255, 255, 3)}},
};

INSTANTIATE_TEST_SUITE_P(Orders, IpNetTableOrderTest, ::testing::ValuesIn(kOrderCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
    NetlinkError error;
    DWORD status;
    // The error's message, followed by a colon and the system's text for its errno. With errno 0,
    // as in the Busy case, the message stands alone.
    const char* text;
};

class IpNetTableFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(IpNetTableFailureTest, ReturnsTheStatusAndKeepsTheCause)
{
    FakeRouteSource source;
    KeptRows kept;
    source.failure = GetParam().error;
    ULONG size = 0;
    EXPECT_EQ(getIpNetTable(source, kept, nullptr, &size, FALSE), GetParam().status);
    EXPECT_EQ(size, 0u) << "a failure does not size the table";
    EXPECT_EQ(lastFailure(), GetParam().text);

    // The failure is still scripted, but a null size is refused before the source is read, so the
    // cause recorded by the previous call must vanish without a new one taking its place.
    EXPECT_EQ(getIpNetTable(source, kept, nullptr, nullptr, FALSE), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(lastFailure(), "") << "a refused call has no cause of its own";

    // Fails again to record a cause anew. Otherwise the last check would pass merely because the
    // refused call had already cleared it.
    EXPECT_EQ(getIpNetTable(source, kept, nullptr, &size, FALSE), GetParam().status);
    source.failure.reset();
    EXPECT_EQ(getIpNetTable(source, kept, nullptr, &size, FALSE), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(lastFailure(), "") << "a later call without failure clears the cause";
}

INSTANTIATE_TEST_SUITE_P(
    Failures, IpNetTableFailureTest,
    ::testing::Values(
        FailureCase{{NetlinkFailure::Socket, EACCES, "cannot open netlink socket"}, ERROR_NETLINK_SOCKET,
                    "cannot open netlink socket: Permission denied"},
        FailureCase{{NetlinkFailure::Io, EINTR, "cannot read netlink reply"}, ERROR_NETLINK_IO,
                    "cannot read netlink reply: Interrupted system call"},
        FailureCase{{NetlinkFailure::Reply, EPROTO, "neighbour address of the wrong length"}, ERROR_NETLINK_REPLY,
                    "neighbour address of the wrong length: Protocol error"},
        FailureCase{{NetlinkFailure::Busy, 0, "table kept changing during the dump"}, ERROR_NETLINK_BUSY,
                    "table kept changing during the dump"}));

// A clock that moves only when the test moves it.
struct ManualClock {
    // Starts at the clock's epoch. Only differences between two readings matter to the tests.
    KeptRows::Clock::time_point now{};
    [[nodiscard]] std::function<KeptRows::Clock::time_point()> reader()
    {
        // The function holds a pointer to this object and not a copy of the time, so later changes
        // to now are seen. The clock must therefore outlive the reader and stay where it is.
        return [this] { return now; };
    }
};

// What one call gave back. The size is the value after the call: the needed size if the room was
// too small.
struct Call {
    DWORD status;
    ULONG size;
    std::vector<MIB_IPNETROW> rows;  // on success
};

// One call with a buffer of room bytes, as a caller makes it.
Call callWith(FakeRouteSource& source, KeptRows& kept, ULONG room, BOOL order = FALSE)
{
    // At least one byte even for room 0, because data() of an empty vector may be null and the
    // call would then have no table. The size passed stays the true room.
    std::vector<std::uint8_t> buffer(std::max<ULONG>(room, 1));
    Call call{};
    call.size = room;
    call.status = getIpNetTable(source, kept, reinterpret_cast<PMIB_IPNETTABLE>(buffer.data()), &call.size, order);
    if (call.status == NO_ERROR) {
        DWORD entries;
        std::memcpy(&entries, buffer.data(), sizeof entries);
        call.rows.assign(rowsOf(buffer), rowsOf(buffer) + entries);
    }
    return call;
}

// The lengths are compared first because this form of std::equal takes no end for the second range
// and would read past a shorter b.
bool sameRows(const std::vector<MIB_IPNETROW>& a, const std::vector<MIB_IPNETROW>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), sameRow);
}

class KeptRowsTest : public ::testing::Test {
protected:
    void SetUp() override { source.rows = neighboursOf(threeRows()); }

    // The probe as the lookup makes it: size 0.
    void probe(BOOL order = FALSE)
    {
        ULONG size = 0;
        // A failing ASSERT leaves only this helper, not the test that called it; the test is
        // marked as failed but goes on.
        ASSERT_EQ(getIpNetTable(source, kept, nullptr, &size, order), ERROR_INSUFFICIENT_BUFFER);
        ASSERT_EQ(size, ipNetTableSize(3));
    }

    // Declared before kept, since members are built in this order and kept takes a reader that
    // points at the clock. It is also destroyed after kept.
    ManualClock clock;
    KeptRows kept{clock.reader()};
    FakeRouteSource source;
};

TEST_F(KeptRowsTest, NextCallIsAnsweredFromThemOnce)
{
    probe();
    // Makes the two possible answers differ: the kept rows still fit in 76 bytes, while a fresh
    // read of four rows would need 100 and fail.
    source.rows.push_back(neighbourOf(ipNetRow(10, 0, 0, 77, 2)));  // the table grows after the probe

    const Call fetch = callWith(source, kept, static_cast<ULONG>(ipNetTableSize(3)));
    EXPECT_EQ(fetch.status, NO_ERROR) << "growth does not fail the fetch";
    EXPECT_TRUE(sameRows(fetch.rows, threeRows()));
    EXPECT_EQ(source.calls, 1) << "no second dump";
    EXPECT_EQ(kept.held(), 0u) << "the fetch drops them";

    // Same room as before, but now nothing is held, so the source is read again and its fourth row
    // makes 76 bytes too few.
    const Call again = callWith(source, kept, static_cast<ULONG>(ipNetTableSize(3)));
    EXPECT_EQ(again.status, ERROR_INSUFFICIENT_BUFFER) << "read afresh";
    EXPECT_EQ(again.size, ipNetTableSize(4));
    EXPECT_EQ(source.calls, 2);
}

// How long after the probe the fetch comes, and whether the kept rows should still answer it.
struct WindowCase {
    const char* name;
    std::chrono::milliseconds later;
    bool served;
};

void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }

class KeptRowsWindowTest : public KeptRowsTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(KeptRowsWindowTest, ServeOnlyWithinTheWindow)
{
    probe();
    // The row count now reveals the origin of the answer: three from the kept rows, two from a
    // fresh read. Both fit in the buffer, so the status is the same either way.
    source.rows.pop_back();
    clock.now += GetParam().later;
    const Call fetch = callWith(source, kept, static_cast<ULONG>(ipNetTableSize(3)));
    ASSERT_EQ(fetch.status, NO_ERROR);
    EXPECT_EQ(fetch.rows.size(), GetParam().served ? 3u : 2u);
    EXPECT_EQ(source.calls, GetParam().served ? 1 : 2);
    // Nothing is held in either case: served rows are used up, expired ones are dropped, and a
    // fresh read that succeeds has no reason to keep its rows.
    EXPECT_EQ(kept.held(), 0u);
}

// The limit is 100 ms and is inclusive: exactly 100 is still served, 101 is not.
INSTANTIATE_TEST_SUITE_P(Windows, KeptRowsWindowTest,
                         ::testing::Values(WindowCase{"at_once", std::chrono::milliseconds(0), true},
                                           WindowCase{"ms_99", std::chrono::milliseconds(99), true},
                                           WindowCase{"ms_100", std::chrono::milliseconds(100), true},
                                           WindowCase{"ms_101", std::chrono::milliseconds(101), false},
                                           WindowCase{"seconds_later", std::chrono::seconds(5), false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeptRowsTest, AnotherThreadReadsAfresh)
{
    probe();
    source.rows.pop_back();
    Call other{};
    // Joined at once, so the two threads never use the source at the same time and other is fully
    // written before it is checked.
    std::thread([&] { other = callWith(source, kept, static_cast<ULONG>(ipNetTableSize(3))); }).join();
    ASSERT_EQ(other.status, NO_ERROR);
    EXPECT_EQ(other.rows.size(), 2u) << "the other thread sees the table as it is now";
    EXPECT_EQ(source.calls, 2);

    // The other thread's fetch, though it used the same KeptRows object, neither took nor dropped
    // what this thread's probe left. The call count stays at 2, so these three rows come from that
    // probe.
    const Call own = callWith(source, kept, static_cast<ULONG>(ipNetTableSize(3)));
    ASSERT_EQ(own.status, NO_ERROR);
    EXPECT_EQ(own.rows.size(), 3u) << "the probing thread still gets its own rows";
    EXPECT_EQ(source.calls, 2);
}

TEST_F(KeptRowsTest, SecondTooSmallBufferReadsAfreshAndKeepsWhatItRead)
{
    probe();
    std::vector<MIB_IPNETROW> grown = threeRows();
    grown.push_back(ipNetRow(10, 0, 0, 77, 2));
    grown.push_back(ipNetRow(10, 0, 0, 78, 2));
    source.rows = neighboursOf(grown);

    // Room for two rows, 52 bytes, is too little even for the three kept ones. They are discarded
    // and the five present now are read, which need 4 + 5 * 24 = 124 bytes.
    const Call second = callWith(source, kept, static_cast<ULONG>(ipNetTableSize(2)));
    EXPECT_EQ(second.status, ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(second.size, ipNetTableSize(5)) << "the size of the table as read now";
    EXPECT_EQ(source.calls, 2);

    // Leaves one row in the source, so five rows in the third answer can only come from what the
    // second call kept.
    source.rows.resize(1);
    const Call third = callWith(source, kept, second.size);
    ASSERT_EQ(third.status, NO_ERROR);
    EXPECT_TRUE(sameRows(third.rows, grown)) << "the second call's rows";
    EXPECT_EQ(source.calls, 2);
}

TEST_F(KeptRowsTest, RefusedCallDropsThem)
{
    probe();
    std::vector<std::uint8_t> buffer(ipNetTableSize(3));
    // The table pointer is good and only the size is null. Even a call that never reaches the
    // source ends the probe's claim on its rows.
    EXPECT_EQ(getIpNetTable(source, kept, reinterpret_cast<PMIB_IPNETTABLE>(buffer.data()), nullptr, FALSE),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(kept.held(), 0u);
    EXPECT_EQ(callWith(source, kept, static_cast<ULONG>(ipNetTableSize(3))).status, NO_ERROR);
    // The probe and the last call; the refused one in between did not read.
    EXPECT_EQ(source.calls, 2);
}

TEST_F(KeptRowsTest, FailedReadKeepsNothing)
{
    // Set after SetUp has scripted three rows, so the source has both rows and a failure, and the
    // failure must win.
    source.failure = NetlinkError{NetlinkFailure::Busy, 0, "table kept changing during the dump"};
    ULONG size = 0;
    EXPECT_EQ(getIpNetTable(source, kept, nullptr, &size, FALSE), ERROR_NETLINK_BUSY);
    EXPECT_EQ(kept.held(), 0u);
}

// The probe and the fetch carry separate order flags, so all that differs between cases is who
// asked for sorting.
struct KeptOrderCase {
    const char* name;
    BOOL probeOrder;
    BOOL fetchOrder;
    std::vector<MIB_IPNETROW> expected;
};

void PrintTo(const KeptOrderCase& c, std::ostream* out) { *out << c.name; }

class KeptRowsOrderTest : public KeptRowsTest, public ::testing::WithParamInterface<KeptOrderCase> {};

// Kept rows stay in the source's order; the fetch's own flag orders what it hands out.
TEST_P(KeptRowsOrderTest, FetchFlagDecides)
{
    // Sorting for the probe must not touch the kept rows, or the case with a sorted probe and an
    // unsorted fetch could not get threeRows() back in its own order.
    probe(GetParam().probeOrder);
    const Call fetch = callWith(source, kept, static_cast<ULONG>(ipNetTableSize(3)), GetParam().fetchOrder);
    ASSERT_EQ(fetch.status, NO_ERROR);
    EXPECT_EQ(source.calls, 1);
    EXPECT_TRUE(sameRows(fetch.rows, GetParam().expected));
}

// threeRows(): 10.0.0.2, 192.168.1.1, 9.255.255.255.
INSTANTIATE_TEST_SUITE_P(
    Orders, KeptRowsOrderTest,
    ::testing::Values(
        KeptOrderCase{"unsorted_probe_sorted_fetch", FALSE, TRUE,
                      {ipNetRow(9, 255, 255, 255, 3), ipNetRow(10, 0, 0, 2, 3), ipNetRow(192, 168, 1, 1, 4)}},
        KeptOrderCase{"sorted_probe_unsorted_fetch", TRUE, FALSE, threeRows()},
        KeptOrderCase{"both_sorted", TRUE, TRUE,
                      {ipNetRow(9, 255, 255, 255, 3), ipNetRow(10, 0, 0, 2, 3), ipNetRow(192, 168, 1, 1, 4)}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform::iphlpapi
