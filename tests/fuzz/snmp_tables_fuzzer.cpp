// Fuzzes the conversion of agents' answers into rows: hostile value lists for every walked column
// (wrong types, short or odd-length addresses, huge or truncated indexes, rows in any order), read
// as a router's neighbour tables, interface names, a switch's forwarding tables and the LLDP and CDP
// neighbours it hears.
//
// Input: records of [column] [type] [index count] [index parts: a byte, or 0xff and 4 bytes]
// [value size] [value bytes, also read as the integer].
#include "cli/snmp/fdb_tables.h"
#include "cli/snmp/interface_names.h"
#include "cli/snmp/neighbour_uplinks.h"
#include "cli/snmp/router_tables.h"
#include "cli/snmp/switch_ports.h"
#include "tests/fuzz/fuzz_check.h"

#include <sys/socket.h>

#include <array>
#include <set>
#include <span>
#include <vector>

namespace {

constexpr std::size_t kColumns = 20;

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}
    bool empty() const { return at_ >= data_.size(); }
    std::uint8_t byte() { return at_ < data_.size() ? data_[at_++] : 0; }
    std::uint32_t part()
    {
        const std::uint8_t first = byte();
        if (first != 0xff)
            return first;
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | byte();
        return value;
    }

private:
    std::span<const std::uint8_t> data_;
    std::size_t at_ = 0;
};

std::array<cli::snmp::Column, kColumns> columnsFrom(std::span<const std::uint8_t> data)
{
    std::array<cli::snmp::Column, kColumns> columns;
    Reader in(data);
    while (!in.empty()) {
        cli::snmp::Varbind varbind;
        const std::size_t column = in.byte() % kColumns;
        const std::uint8_t type = in.byte();
        // The three kinds the tables read, most of the time.
        varbind.type = type < 0x80 ? cli::snmp::kInteger : type < 0xc0 ? cli::snmp::kOctets : type < 0xe0 ? cli::snmp::kGauge : type;
        const std::size_t parts = in.byte();
        for (std::size_t i = 0; i < parts && !in.empty(); ++i)
            varbind.index.push_back(in.part());
        const std::size_t size = in.byte();
        std::uint64_t integer = 0;
        for (std::size_t i = 0; i < size; ++i) {
            const std::uint8_t b = in.byte();
            varbind.bytes.push_back(static_cast<char>(b));
            integer = integer << 8 | b;
        }
        varbind.integer = static_cast<std::int64_t>(integer);
        columns[column].push_back(std::move(varbind));
    }
    return columns;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::array<cli::snmp::Column, kColumns> c = columnsFrom({data, size});

    const std::vector<cli::snmp::RouterEntry> physical = cli::snmp::physicalEntries(c[0], c[1], c[2]);
    const std::vector<cli::snmp::RouterEntry> media = cli::snmp::mediaEntries(c[3], c[4]);
    QN_FUZZ_CHECK(physical.size() <= c[0].size() && media.size() <= c[3].size());
    const std::vector<cli::snmp::RouterEntry> merged = cli::snmp::mergeEntries(physical, media);
    QN_FUZZ_CHECK(merged.size() >= physical.size() && merged.size() <= physical.size() + media.size());
    std::set<std::vector<std::uint8_t>> keys;
    for (const cli::snmp::RouterEntry& entry : merged) {
        QN_FUZZ_CHECK(entry.key.ifindex >= 1 && entry.key.ifindex <= 0x7fffffff);
        QN_FUZZ_CHECK(entry.key.address.family == AF_INET || entry.key.address.family == AF_INET6);
        QN_FUZZ_CHECK(entry.mac.size() <= platform::rtnl::kMaxLinkAddressLength);
        std::vector<std::uint8_t> key(entry.key.address.view().begin(), entry.key.address.view().end());
        for (int shift = 0; shift < 32; shift += 8)
            key.push_back(static_cast<std::uint8_t>(entry.key.ifindex >> shift));
        keys.insert(key);
        (void)cli::snmp::neighbourStateBits(entry.type, entry.state);
    }
    // Each entry once, whichever table held it (ipNetToPhysicalTable's own rows may repeat a key).
    QN_FUZZ_CHECK(keys.size() + physical.size() >= merged.size());

    const cli::snmp::InterfaceNames names = cli::snmp::interfaceNames(c[5], c[6], c[7]);
    for (const auto& [ifindex, name] : names)
        QN_FUZZ_CHECK(ifindex != 0);

    cli::snmp::SwitchTable table;
    table.entries = cli::snmp::fdbEntries({c[8], c[9], c[10], c[11], c[12], c[13]});
    table.names = names;
    table.neighbours = cli::snmp::neighbourUplinks({c[14], c[15], c[16], c[17], c[18], c[19], c[13], names});
    for (const std::uint32_t port : table.neighbours.bridgePorts)
        QN_FUZZ_CHECK(port >= 1 && port <= 0x7fffffff);
    for (const std::uint32_t ifindex : table.neighbours.ifindexes)
        QN_FUZZ_CHECK(ifindex != 0);
    for (const cli::snmp::FdbEntry& entry : table.entries) {
        QN_FUZZ_CHECK(entry.mac.size() == 6 && entry.port >= 1 && entry.vlan <= 4094);
        QN_FUZZ_CHECK(!cli::snmp::portName(table, entry).empty());
    }
    const std::vector<cli::snmp::SwitchTable> tables{table, table};
    for (std::size_t uplink : {std::size_t{0}, std::size_t{1}}) {
        const cli::snmp::MacLocations located = cli::snmp::locateMacs(tables, uplink);
        for (const cli::snmp::FdbEntry& entry : table.entries) {
            const auto found = located.find(cli::snmp::macKey(entry.mac));
            QN_FUZZ_CHECK(found != located.end());
            // The edge is no uplink while any sighting is none.
            bool anyEdge = !found->second.edge.uplink;
            for (const cli::snmp::Sighting& hop : found->second.path)
                anyEdge = anyEdge || !hop.uplink;
            QN_FUZZ_CHECK(!anyEdge || !found->second.edge.uplink);
        }
    }
    return 0;
}
