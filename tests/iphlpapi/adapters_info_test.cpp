// GetAdaptersInfo's choice of links, records and chaining over a scripted source.
#include "platform/iphlpapi/adapters_info.h"
#include "platform/iphlpapi/failure_note.h"
#include "platform/rtnl/adapter_links.h"
#include "tests/support/net/fake_route_source.h"

#include <gtest/gtest.h>
#include <linux/if_arp.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace platform::iphlpapi {
namespace {

using qntest::FakeRouteSource;
using rtnl::Link;
using rtnl::MacAddress;

// Drives getAdaptersInfo, rtnl::isAdapter and adapterRecord with links scripted in a
// FakeRouteSource. The helpers build Link values, the tests put them into the source and pass in a
// canary-filled buffer, and the checks then read the status, the in/out size, the Next chain and
// the bytes that had to stay untouched. Chain cases cover how many records fit and in which order,
// null-buffer cases cover size queries, and choice cases cover single links without a source.
// Sizes are compared in multiples of the record size below.
constexpr ULONG kRecord = sizeof(IP_ADAPTER_INFO);
// Non-zero on purpose: a record area that was merely zeroed also shows up as a write.
constexpr std::uint8_t kCanary = 0xcd;

// Bytes count up from 0xa0, so a copy that is shifted or cut in the wrong place differs from the
// expected one. Length 4 gives a0 a1 a2 a3; the longest use here, 20, ends at b3, well before the
// value would wrap past 0xff.
MacAddress bytesOfLength(std::size_t length)
{
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<std::uint8_t>(0xa0 + i);
    return MacAddress(bytes);
}

// Name and address both derive from the index, so a record can be traced back to its link: index 5
// gives "v5" and 02:00:5e:10:00:05. Pass an empty kind for a link that should be described by its
// type instead of by "veth".
Link ethernet(std::uint32_t index, std::string kind = "veth")
{
    Link link;
    link.index = index;
    link.type = ARPHRD_ETHER;
    link.flags = IFF_UP | IFF_BROADCAST | IFF_MULTICAST;
    link.name = "v" + std::to_string(index);
    link.kind = std::move(kind);
    link.hasAddress = true;
    // The low 16 bits of the index fill the last two bytes, high byte first: index 258 ends in 01
    // 02. Indexes that differ only above bit 15 would share an address.
    const std::uint8_t mac[6] = {0x02, 0x00, 0x5e, 0x10, static_cast<BYTE>(index >> 8), static_cast<BYTE>(index)};
    link.address = MacAddress(mac);
    return link;
}

// Carries both the loopback type and the loopback flag, and has a six-byte address, so leaving it
// out cannot be put down to a missing address.
Link loopback()
{
    Link link;
    link.index = 1;
    link.type = ARPHRD_LOOPBACK;
    link.flags = IFF_UP | IFF_LOOPBACK;
    link.name = "lo";
    link.hasAddress = true;
    link.address = MacAddress(std::vector<std::uint8_t>(6, 0));
    return link;
}

// Buffer of room records plus a canary tail.
struct AdapterBuffer {
    // The size handed to the callee covers whole records only; the 64 bytes behind them catch an
    // overrun. With room 0 the size is 0, yet first() still yields a non-null pointer, which keeps
    // "no room" distinct from "null buffer".
    explicit AdapterBuffer(std::size_t room)
        : bytes(room * kRecord + 64, kCanary), size(static_cast<ULONG>(room * kRecord))
    {
    }
    // Points into the vector's storage, so it holds only as long as bytes is not resized.
    PIP_ADAPTER_INFO first() { return reinterpret_cast<PIP_ADAPTER_INFO>(bytes.data()); }
    std::vector<std::uint8_t> bytes;
    ULONG size;
};

struct ChainCase {
    const char* name;
    std::vector<std::uint32_t> indexes;  // in the source's order
    std::size_t room;                    // records the buffer holds
    DWORD status;
    // Records expected in the chain; on overflow this is less than sizeAfter, because what fits is
    // still filled in.
    std::size_t filled;
    // On success the size stays as passed in, here the whole room; on overflow it becomes the room
    // needed for all adapters.
    ULONG sizeAfter;  // in records
};

// Found by gtest through the type's namespace; failures then show the case name instead of a dump
// of the struct's bytes.
void PrintTo(const ChainCase& c, std::ostream* out) { *out << c.name; }

class AdapterChainTest : public ::testing::TestWithParam<ChainCase> {};

// A loopback link leads the source in each case, so a wrong count or a first record with index 1
// would reveal that it was not left out.
TEST_P(AdapterChainTest, FillsAndChainsWhatFits)
{
    const ChainCase& c = GetParam();
    FakeRouteSource source;
    source.linkRecords.push_back(loopback());
    for (std::uint32_t index : c.indexes)
        source.linkRecords.push_back(ethernet(index));
    AdapterBuffer buffer(c.room);

    ULONG size = buffer.size;
    EXPECT_EQ(getAdaptersInfo(source, buffer.first(), &size), c.status);
    EXPECT_EQ(size, c.sizeAfter * kRecord);

    // Records are expected by ascending index, and an overflow keeps the lowest ones. For source
    // order 4, 3, 2 with room for two, the records are 2 and 3 and the size asks for three.
    std::vector<std::uint32_t> sorted = c.indexes;
    std::sort(sorted.begin(), sorted.end());
    // With nothing filled the buffer holds only canary bytes, so its Next must not be read;
    // starting from null skips the loop and satisfies the end-of-chain check.
    const IP_ADAPTER_INFO* record = c.filled > 0 ? buffer.first() : nullptr;
    for (std::size_t i = 0; i < c.filled; ++i) {
        // Has to stop the test, as the following lines dereference the record.
        ASSERT_NE(record, nullptr) << "chain ends after " << i << " records";
        EXPECT_EQ(record, buffer.first() + i) << "records lie in the buffer in order";
        EXPECT_EQ(record->Index, sorted[i]);
        EXPECT_EQ(record->AddressLength, 6u);
        EXPECT_EQ(record->Address[5], static_cast<BYTE>(sorted[i]));
        record = record->Next;
    }
    EXPECT_EQ(record, nullptr) << "the last record ends the chain";
    // Starts right after the filled records, so unused room inside the buffer is checked as well
    // as the tail. The assertion stops at the first bad byte instead of reporting thousands.
    for (std::size_t i = c.filled * kRecord; i < buffer.bytes.size(); ++i)
        ASSERT_EQ(buffer.bytes[i], kCanary) << "byte " << i << " written beyond the filled records";
}

// Sixteen adapters exactly fill the room and succeed; seventeen fill the same sixteen records,
// indexes 2 to 17, but report overflow and a size of seventeen.
const ChainCase kChainCases[] = {
    {"one_adapter", {2}, 16, NO_ERROR, 1, 16},
    {"index_order_not_source_order", {9, 2, 5}, 16, NO_ERROR, 3, 16},
    {"sixteen_fit", {17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}, 16, NO_ERROR, 16, 16},
    {"seventeen_overflow", {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}, 16, ERROR_BUFFER_OVERFLOW,
     16, 17},
    {"three_in_room_for_two", {4, 3, 2}, 2, ERROR_BUFFER_OVERFLOW, 2, 3},
    {"room_for_none", {2, 3}, 0, ERROR_BUFFER_OVERFLOW, 0, 2},
};

// The case name becomes part of the test name, so it must be unique in the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Chains, AdapterChainTest, ::testing::ValuesIn(kChainCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One byte short of two records counts as room for one. The real storage holds two, so a wrongly
// written second record lands in owned memory and shows as a lost canary.
TEST(AdaptersInfoTest, PartialRecordRoomDoesNotCount)
{
    FakeRouteSource source;
    source.linkRecords = {ethernet(2), ethernet(3)};
    AdapterBuffer buffer(2);
    ULONG size = 2 * kRecord - 1;
    EXPECT_EQ(getAdaptersInfo(source, buffer.first(), &size), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(size, 2 * kRecord);
    EXPECT_EQ(buffer.first()->Next, nullptr);
    EXPECT_EQ(buffer.first()->Index, 2u);
    EXPECT_EQ(buffer.bytes[kRecord], kCanary) << "no second record in a partial room";
}

TEST(AdaptersInfoTest, NoAdaptersIsNoData)
{
    // The tunnel has an address, so only its type can rule it out.
    Link tunnel;
    tunnel.index = 2;
    tunnel.type = ARPHRD_TUNNEL;
    tunnel.name = "tunl0";
    tunnel.hasAddress = true;
    tunnel.address = bytesOfLength(4);
    const std::vector<std::vector<Link>> sources = {{}, {loopback()}, {loopback(), tunnel}};
    for (const auto& links : sources) {
        FakeRouteSource source;
        source.linkRecords = links;
        AdapterBuffer buffer(16);
        ULONG size = buffer.size;
        EXPECT_EQ(getAdaptersInfo(source, buffer.first(), &size), ERROR_NO_DATA) << links.size() << " links";
        // Unlike an overflow, an empty list leaves the caller's size alone.
        EXPECT_EQ(size, buffer.size);
    }
}

// The size pointer is checked before the source is used, with or without a buffer, which is why
// the call count stays 0.
TEST(AdaptersInfoTest, NullSizeIsInvalidWithoutAsking)
{
    FakeRouteSource source;
    source.linkRecords = {ethernet(2)};
    AdapterBuffer buffer(16);
    EXPECT_EQ(getAdaptersInfo(source, buffer.first(), nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(getAdaptersInfo(source, nullptr, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(source.calls, 0);
    EXPECT_EQ(buffer.bytes[0], kCanary);
}

struct NullBufferCase {
    const char* name;
    std::vector<std::uint32_t> indexes;
    ULONG sizeIn;  // bytes
    DWORD status;
    ULONG sizeAfter;  // bytes
};

void PrintTo(const NullBufferCase& c, std::ostream* out) { *out << c.name; }

class AdaptersNullBufferTest : public ::testing::TestWithParam<NullBufferCase> {};

// A null buffer asks for the size: it holds no record, whatever the size claims.
TEST_P(AdaptersNullBufferTest, SizesTheList)
{
    const NullBufferCase& c = GetParam();
    FakeRouteSource source;
    source.linkRecords.push_back(loopback());
    for (std::uint32_t index : c.indexes)
        source.linkRecords.push_back(ethernet(index));
    ULONG size = c.sizeIn;
    EXPECT_EQ(getAdaptersInfo(source, nullptr, &size), c.status);
    EXPECT_EQ(size, c.sizeAfter);
    EXPECT_EQ(source.calls, 1);
}

// A claim of sixteen records without a buffer still overflows and is corrected to the three
// needed. With no adapters the no-data status wins over the overflow.
INSTANTIATE_TEST_SUITE_P(
    Sizes, AdaptersNullBufferTest,
    ::testing::Values(NullBufferCase{"size_zero", {2, 3}, 0, ERROR_BUFFER_OVERFLOW, 2 * kRecord},
                      NullBufferCase{"size_claims_room", {2, 3, 4}, 16 * kRecord, ERROR_BUFFER_OVERFLOW, 3 * kRecord},
                      NullBufferCase{"no_adapters", {}, 0, ERROR_NO_DATA, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AdaptersInfoTest, SourceFailureGivesItsStatus)
{
    FakeRouteSource source;
    source.failure = NetlinkError{NetlinkFailure::Socket, EMFILE, "cannot open netlink socket"};
    AdapterBuffer buffer(16);
    ULONG size = buffer.size;
    EXPECT_EQ(getAdaptersInfo(source, buffer.first(), &size), ERROR_NETLINK_SOCKET);
    // The failure text joins the error's own words and the system's text for its errno.
    EXPECT_EQ(lastFailure(), "cannot open netlink socket: Too many open files");
    EXPECT_EQ(buffer.bytes[0], kCanary);
    // Must follow the failed call: only then does an empty text prove that the earlier cause was
    // cleared.
    EXPECT_EQ(getAdaptersInfo(source, buffer.first(), nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(lastFailure(), "") << "a refused call has no cause of its own";
}

// Twenty bytes a0 to b3 go in and a0 to a7 come out; AddressLength reports the eight kept, not the
// twenty the link has.
TEST(AdaptersInfoTest, LongAddressGivesItsFirstEightBytes)
{
    Link link = ethernet(5, "");
    link.type = ARPHRD_INFINIBAND;
    link.address = bytesOfLength(20);
    const IP_ADAPTER_INFO record = adapterRecord(link);
    EXPECT_EQ(record.AddressLength, 8u);
    const BYTE expected[8] = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7};
    EXPECT_EQ(std::memcmp(record.Address, expected, sizeof expected), 0);
}

// A look-up beyond the record (sysfs, for the kernel) costs; only the links handed out pay it.
TEST(AdaptersInfoTest, OnlyTheAdaptersHandedOutAreLookedUpForWireless)
{
    FakeRouteSource source;
    source.linkRecords.push_back(loopback());
    // Twenty adapters in descending order for room for sixteen: the look-ups can only come out as
    // v2 to v17 if sorting and cutting happen first.
    for (std::uint32_t index = 21; index >= 2; --index)
        source.linkRecords.push_back(ethernet(index, ""));
    // v3 is among the sixteen handed out, v20 is not, so v20 must never be looked up although it
    // is wireless.
    source.wirelessNames = {"v3", "v20"};
    AdapterBuffer buffer(16);
    ULONG size = buffer.size;
    ASSERT_EQ(getAdaptersInfo(source, buffer.first(), &size), ERROR_BUFFER_OVERFLOW);

    std::vector<std::string> handedOut;
    for (std::uint32_t index = 2; index <= 17; ++index)
        handedOut.push_back("v" + std::to_string(index));
    // Compares order and count too, so a repeated look-up or one for the loopback link fails.
    EXPECT_EQ(source.wirelessLookups, handedOut);
    EXPECT_EQ(buffer.first()[0].Type, MIB_IF_TYPE_ETHERNET);
    EXPECT_EQ(buffer.first()[1].Type, IF_TYPE_IEEE80211);
    EXPECT_STREQ(buffer.first()[1].Description, "Wireless adapter v3");
}

struct LinkKindCase {
    const char* name;
    Link link;
    // When false, type and description are placeholders that the test does not read.
    bool adapter;
    UINT type;
    const char* description;
};

void PrintTo(const LinkKindCase& c, std::ostream* out) { *out << c.name; }

// Keeps only the index of the link passed in. hasAddress and length are separate so that a link
// can claim an address that has no bytes.
Link with(Link link, std::uint16_t type, std::uint32_t flags, bool hasAddress, std::size_t length, const char* name,
          const char* kind = "", bool wireless = false)
{
    link.type = type;
    link.flags = flags;
    link.hasAddress = hasAddress;
    link.address = bytesOfLength(length);
    link.name = name;
    link.kind = kind;
    link.wireless = wireless;
    return link;
}

class AdapterChoiceTest : public ::testing::TestWithParam<LinkKindCase> {};

TEST_P(AdapterChoiceTest, ChoosesAndDescribes)
{
    const LinkKindCase& c = GetParam();
    EXPECT_EQ(rtnl::isAdapter(c.link), c.adapter);
    if (!c.adapter)
        return;
    const IP_ADAPTER_INFO record = adapterRecord(c.link);
    EXPECT_EQ(record.Next, nullptr);
    EXPECT_STREQ(record.AdapterName, c.link.name.c_str());
    EXPECT_STREQ(record.Description, c.description);
    EXPECT_EQ(record.Index, c.link.index);
    EXPECT_EQ(record.Type, c.type);
    // Guards the comparison below, which reads AddressLength bytes from both sides; the adapter
    // cases use at most eight.
    ASSERT_EQ(record.AddressLength, c.link.address.size());
    EXPECT_EQ(std::memcmp(record.Address, c.link.address.bytes().data(), record.AddressLength), 0);
    // Bytes behind a short address must be zero: a six-byte address leaves bytes 6 and 7 to check.
    for (std::size_t i = record.AddressLength; i < sizeof record.Address; ++i)
        EXPECT_EQ(record.Address[i], 0) << "byte " << i;
}

// Defined before the table because that copies it during static initialization, which runs in
// order of definition within a file.
const Link kBase = ethernet(5);
// A link that is down still counts as an adapter. Loopback is tested once by type and once by
// flag, so neither check can hide the loss of the other; the void link has a full address and
// fails by type alone. A non-empty kind leads the description, as in "bridge adapter br0".
const LinkKindCase kChoiceCases[] = {
    {"veth", kBase, true, MIB_IF_TYPE_ETHERNET, "veth adapter v5"},
    {"plain_ethernet", with(kBase, ARPHRD_ETHER, IFF_UP, true, 6, "eth0"), true, MIB_IF_TYPE_ETHERNET,
     "Ethernet adapter eth0"},
    {"down_ethernet", with(kBase, ARPHRD_ETHER, 0, true, 6, "eth1"), true, MIB_IF_TYPE_ETHERNET,
     "Ethernet adapter eth1"},
    {"wireless_by_probe", with(kBase, ARPHRD_ETHER, IFF_UP, true, 6, "wlan0", "", true), true, IF_TYPE_IEEE80211,
     "Wireless adapter wlan0"},
    {"ieee80211", with(kBase, ARPHRD_IEEE80211, IFF_UP, true, 6, "mon0"), true, IF_TYPE_IEEE80211,
     "Wireless adapter mon0"},
    {"infiniband", with(kBase, ARPHRD_INFINIBAND, IFF_UP, true, 8, "ib0"), true, MIB_IF_TYPE_OTHER,
     "Network adapter ib0"},
    {"bridge", with(kBase, ARPHRD_ETHER, IFF_UP, true, 6, "br0", "bridge"), true, MIB_IF_TYPE_ETHERNET,
     "bridge adapter br0"},
    {"loopback_type", with(kBase, ARPHRD_LOOPBACK, IFF_UP, true, 6, "lo"), false, 0, ""},
    {"loopback_flag", with(kBase, ARPHRD_ETHER, IFF_UP | IFF_LOOPBACK, true, 6, "lo2"), false, 0, ""},
    {"ipip_tunnel", with(kBase, ARPHRD_TUNNEL, IFF_UP, true, 4, "tunl0", "ipip"), false, 0, ""},
    {"ip6_tunnel", with(kBase, ARPHRD_TUNNEL6, IFF_UP, true, 8, "ip6tnl0", "ip6tnl"), false, 0, ""},
    {"sit", with(kBase, ARPHRD_SIT, IFF_UP, true, 4, "sit0", "sit"), false, 0, ""},
    {"gre", with(kBase, ARPHRD_IPGRE, IFF_UP, true, 4, "gre0", "gre"), false, 0, ""},
    {"ip6gre", with(kBase, ARPHRD_IP6GRE, IFF_UP, true, 8, "ip6gre0", "ip6gre"), false, 0, ""},
    {"wireguard", with(kBase, ARPHRD_NONE, IFF_UP, false, 0, "wg0", "wireguard"), false, 0, ""},
    {"void", with(kBase, ARPHRD_VOID, IFF_UP, true, 6, "odd0"), false, 0, ""},
    {"no_address", with(kBase, ARPHRD_ETHER, IFF_UP, false, 0, "eth2"), false, 0, ""},
    {"empty_address", with(kBase, ARPHRD_ETHER, IFF_UP, true, 0, "eth3"), false, 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Links, AdapterChoiceTest, ::testing::ValuesIn(kChoiceCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform::iphlpapi
