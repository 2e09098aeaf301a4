// The hand-written formatting of the table path beside the library way, on 100 000 rows each:
// IPv4 text through to_chars against inet_ntop, MAC text by hand against fmt::format_to, and a
// whole JSON row through our renderer against rapidjson's Writer over its StringBuffer stream.
// Run by hand: qn_bench_cli_format [rounds]
#include "bench/support/bench_rounds.h"
#include "cli/common/json_renderer.h"
#include "cli/common/neighbour_rows.h"
#include "platform/rtnl/records.h"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Builds one table of made-up neighbours and times six ways of turning it into text. Each way is a
// closure that formats the whole table and returns the number of bytes it produced; five of them
// share the string out and clear it first. runRounds runs the closures, after which main prints
// each one's median and three ratios between them. The sample values are partly repeated as
// literals in the rapidjson closure, so the two must change together.
constexpr std::size_t kRows = 100000;

std::vector<platform::rtnl::Neighbour> sampleRows()
{
    std::vector<platform::rtnl::Neighbour> rows(kRows);
    for (std::size_t i = 0; i < kRows; ++i) {
        auto& n = rows[i];
        // The row number is added to a fixed base, so the addresses are consecutive: row 65536
        // (0x10000) carries into the second octet and gives 0xc6130000. htonl puts the bytes in
        // network order, the order in which inet_ntop reads them below.
        n.address = platform::rtnl::IpAddress::v4(htonl(static_cast<std::uint32_t>(0xc6120000u + i)));
        // The low 24 bits of the row number fill the last three bytes, so no two rows share a MAC:
        // row 99999 is 0x01869f and ends in 01:86:9f.
        const std::uint8_t mac[6] = {0x00, 0x1f, 0xe7, static_cast<std::uint8_t>(i >> 16), static_cast<std::uint8_t>(i >> 8),
                                     static_cast<std::uint8_t>(i)};
        n.linkAddress = platform::rtnl::MacAddress(mac);
        n.hasLinkAddress = true;
        n.ifindex = 2;
        // The rapidjson closure does not decode this value but writes PERMANENT as a literal;
        // another state here would need another literal there.
        n.state = 0x80;
    }
    return rows;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 21;
    const std::vector<platform::rtnl::Neighbour> rows = sampleRows();
    std::string out;
    out.reserve(kRows * 200);
    std::vector<qnbench::Reader> readers;
    const auto add = [&](const char* name, std::function<long()> run) { readers.push_back({name, std::move(run), {}, 0}); };
    add("IPv4 text: IpAddress::format (to_chars)", [&]() -> long {
                           out.clear();
                           platform::rtnl::AddressText buffer;
                           for (const auto& n : rows)
                               out.append(n.address.format(buffer));
                           return static_cast<long>(out.size());
                       });
    add("IPv4 text: inet_ntop", [&]() -> long {
                           out.clear();
                           char buffer[INET_ADDRSTRLEN];
                           for (const auto& n : rows)
                               out.append(inet_ntop(AF_INET, n.address.bytes.data(), buffer, sizeof buffer));
                           return static_cast<long>(out.size());
                       });
    add("MAC text: MacAddress::formatColon", [&]() -> long {
                           out.clear();
                           platform::rtnl::MacText buffer;
                           for (const auto& n : rows)
                               out.append(n.linkAddress.formatColon(buffer));
                           return static_cast<long>(out.size());
                       });
    add("MAC text: fmt::format_to", [&]() -> long {
                           out.clear();
                           auto sink = std::back_inserter(out);
                           for (const auto& n : rows) {
                               const auto b = n.linkAddress.bytes();
                               fmt::format_to(sink, "{:02x}:{:02x}:{:02x}:{:02x}:{:02x}:{:02x}", b[0], b[1], b[2], b[3], b[4], b[5]);
                           }
                           return static_cast<long>(out.size());
                       });
    const cli::VendorRegistry::NameView vendor{cli::VendorStatus::Found, "Simet"};
    add("JSON row: neighbour row through the JSON renderer", [&]() -> long {
                           out.clear();
                           cli::NeighbourRow row;
                           for (const auto& n : rows) {
                               row.clear();
                               row.setEntry(n, "qb0", vendor);
                               cli::appendJsonObject(out, cli::neighbourSchema(), row.row());
                               out.push_back(',');
                           }
                           return static_cast<long>(out.size());
                       });
    add("JSON row: the same members through rapidjson::Writer", [&]() -> long {
                           rapidjson::StringBuffer buffer;
                           rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
                           writer.StartArray();
                           platform::rtnl::AddressText address;
                           platform::rtnl::MacText mac;
                           for (const auto& n : rows) {
                               writer.StartObject();
                               writer.Key("dst");
                               const std::string_view a = n.address.format(address);
                               writer.String(a.data(), static_cast<rapidjson::SizeType>(a.size()));
                               writer.Key("family");
                               writer.String("inet");
                               writer.Key("lladdr");
                               const std::string_view m = n.linkAddress.formatColon(mac);
                               writer.String(m.data(), static_cast<rapidjson::SizeType>(m.size()));
                               writer.Key("dev");
                               writer.String("qb0");
                               writer.Key("ifindex");
                               writer.Uint(n.ifindex);
                               writer.Key("local_admin");
                               writer.Bool(false);
                               writer.Key("vendor");
                               writer.String("Simet");
                               writer.Key("router");
                               writer.Bool(false);
                               writer.Key("state");
                               writer.StartArray();
                               writer.String("PERMANENT");
                               writer.EndArray();
                               writer.EndObject();
                           }
                           writer.EndArray();
                           return static_cast<long>(buffer.GetSize());
                       });
    if (!qnbench::runRounds(readers, rounds))
        return 1;
    std::printf("%-56s %12s %10s\n", "100 000 rows", "median ms", "ns a row");
    for (const auto& reader : readers) {
        const double ms = qnbench::median(reader.times);
        std::printf("%-56s %12.3f %10.1f\n", reader.name.c_str(), ms, ms * 1e6 / kRows);
    }
    const auto ratio = [&](const char* a, const char* b) {
        return qnbench::median(qnbench::readerNamed(readers, a).times) / qnbench::median(qnbench::readerNamed(readers, b).times);
    };
    std::printf("\nto_chars / inet_ntop %.2f; by hand / fmt::format_to %.2f; our JSON / rapidjson %.2f\n",
                ratio("IPv4 text: IpAddress::format (to_chars)", "IPv4 text: inet_ntop"),
                ratio("MAC text: MacAddress::formatColon", "MAC text: fmt::format_to"),
                ratio("JSON row: neighbour row through the JSON renderer", "JSON row: the same members through rapidjson::Writer"));
    return 0;
}
