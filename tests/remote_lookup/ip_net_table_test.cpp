// The neighbour-table search on crafted table buffers.
#include "remote_lookup/ip_net_table.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using remote_lookup::FindNeighbour;
using remote_lookup::HasHardwareAddress;
using remote_lookup::IpNetTableBuffer;

// The length and type are set independently of the bytes, so a row can carry a full address and
// still claim length 0. The bytes of bPhysAddr beyond the six given stay zero.
MIB_IPNETROW makeRow(DWORD addr, std::array<BYTE, 6> mac, DWORD len = 6, DWORD type = MIB_IPNET_TYPE_DYNAMIC)
{
    MIB_IPNETROW row{};
    row.dwIndex = 2;
    row.dwPhysAddrLen = len;
    std::memcpy(row.bPhysAddr, mac.data(), mac.size());
    row.dwAddr = addr;
    row.dwType = type;
    return row;
}

struct RowCase {
    const char* name;
    MIB_IPNETROW row;
    bool hasAddress;
};

class HardwareAddressTest : public testing::TestWithParam<RowCase> {};

TEST_P(HardwareAddressTest, TellsAnsweredNeighboursFromUnresolvedOnes)
{
    EXPECT_EQ(HasHardwareAddress(GetParam().row), GetParam().hasAddress);
}

// A row counts as answered when its type is not invalid, its length is not zero and at least one
// address byte is non-zero. The three false cases break one of these conditions each.
INSTANTIATE_TEST_SUITE_P(
    Rows, HardwareAddressTest,
    testing::Values(
        RowCase{"dynamic", makeRow(1, {2, 0, 0, 0, 0, 1}), true},
        RowCase{"static", makeRow(1, {2, 0, 0, 0, 0, 1}, 6, MIB_IPNET_TYPE_STATIC), true},
        RowCase{"other", makeRow(1, {2, 0, 0, 0, 0, 1}, 6, MIB_IPNET_TYPE_OTHER), true},
        RowCase{"last_byte_only", makeRow(1, {0, 0, 0, 0, 0, 1}), true},
        RowCase{"invalid_type", makeRow(1, {2, 0, 0, 0, 0, 1}, 6, MIB_IPNET_TYPE_INVALID), false},
        RowCase{"no_length", makeRow(1, {2, 0, 0, 0, 0, 1}, 0), false},
        RowCase{"six_zero_bytes", makeRow(1, {0, 0, 0, 0, 0, 0}), false}),
    [](const testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

// Writes a table with the claimed row count and the rows given into a block of capacity bytes.
IpNetTableBuffer makeTable(std::size_t capacity, DWORD claimed, const std::vector<MIB_IPNETROW>& rows)
{
    IpNetTableBuffer buffer;
    EXPECT_TRUE(buffer.Allocate(capacity));
    auto* bytes = reinterpret_cast<unsigned char*>(buffer.Table());
    // Fills the block with a non-zero pattern, so bytes that no row was written to do not pass for
    // a tidy zeroed row.
    std::memset(bytes, 0xEE, capacity);
    // A block under four bytes cannot hold the row count, so it keeps the pattern.
    if (capacity >= 4)
        std::memcpy(bytes, &claimed, 4);
    // The count takes 4 bytes and a row 24, so blocks of 28, 52 and 76 bytes hold one, two and
    // three rows. Rows that do not fit are left out, which lets a case list more than the block
    // contains.
    for (std::size_t i = 0; i < rows.size() && 4 + (i + 1) * 24 <= capacity; ++i)
        std::memcpy(bytes + 4 + i * 24, &rows[i], 24);
    return buffer;
}

constexpr DWORD kAddrA = 0x0A01A8C0;  // 192.168.1.10 in network order
constexpr DWORD kAddrB = 0x0B01A8C0;

// The block's real size, the reported size and the claimed row count vary separately, because the
// search must stop at the smallest of the three.
struct SearchCase {
    const char* name;
    std::size_t capacity;
    std::size_t reported;  // the size the table function was given
    DWORD claimed;
    std::vector<MIB_IPNETROW> rows;
    DWORD wanted;
    int foundRow;  // index into rows, -1 for none
};

class FindNeighbourTest : public testing::TestWithParam<SearchCase> {};

TEST_P(FindNeighbourTest, FirstAnsweredRowForTheAddress)
{
    const SearchCase& c = GetParam();
    const IpNetTableBuffer buffer = makeTable(c.capacity, c.claimed, c.rows);
    const auto found = FindNeighbour(buffer, c.reported, c.wanted);
    if (c.foundRow < 0) {
        EXPECT_FALSE(found.has_value());
        return;
    }
    ASSERT_TRUE(found.has_value());
    // The whole row is compared, so two rows for one address are told apart by their hardware
    // bytes. MIB_IPNETROW has no padding that could differ.
    EXPECT_EQ(std::memcmp(&*found, &c.rows[c.foundRow], sizeof(MIB_IPNETROW)), 0);
}

const MIB_IPNETROW kRowA1 = makeRow(kAddrA, {0xAA, 1, 1, 1, 1, 1});
const MIB_IPNETROW kRowA2 = makeRow(kAddrA, {0xAA, 2, 2, 2, 2, 2});
const MIB_IPNETROW kRowB = makeRow(kAddrB, {0xBB, 0, 0, 0, 0, 0});
const MIB_IPNETROW kRowAFailed = makeRow(kAddrA, {0, 0, 0, 0, 0, 0}, 0, MIB_IPNET_TYPE_INVALID);

// With 28 bytes reported of a 76-byte block, (28 - 4) / 24 = 1 row may be read: that is kRowB, so
// the match behind it is not found. With 4096 reported for a block of 28, the block itself sets
// the limit of one row. A claimed 1000 in 52 bytes still means two rows.
INSTANTIATE_TEST_SUITE_P(
    Tables, FindNeighbourTest,
    testing::Values(
        SearchCase{"empty_table", 4, 4, 0, {}, kAddrA, -1},
        SearchCase{"only_other_address", 28, 28, 1, {kRowB}, kAddrA, -1},
        SearchCase{"match_after_others", 52, 52, 2, {kRowB, kRowA1}, kAddrA, 1},
        SearchCase{"first_of_several_wins", 76, 76, 3, {kRowA1, kRowA2, kRowB}, kAddrA, 0},
        SearchCase{"unresolved_row_skipped", 76, 76, 3, {kRowAFailed, kRowB, kRowA2}, kAddrA, 2},
        SearchCase{"only_unresolved_row", 28, 28, 1, {kRowAFailed}, kAddrA, -1},
        SearchCase{"rows_past_the_count_unread", 76, 76, 1, {kRowB, kRowA1, kRowA2}, kAddrA, -1},
        SearchCase{"count_beyond_block_bounded", 52, 52, 1000, {kRowB, kRowA1}, kAddrA, 1},
        SearchCase{"count_beyond_block_not_read_past", 28, 28, 1000, {kRowB, kRowA1}, kAddrA, -1},
        SearchCase{"reported_size_bounds_rows", 76, 28, 3, {kRowB, kRowA1, kRowA2}, kAddrA, -1},
        SearchCase{"reported_size_beyond_block", 28, 4096, 2, {kRowA1, kRowA2}, kAddrA, 0},
        SearchCase{"nothing_reported", 28, 0, 1, {kRowA1}, kAddrA, -1},
        SearchCase{"block_without_header", 2, 2, 0, {}, kAddrA, -1}),
    [](const testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

}  // namespace
