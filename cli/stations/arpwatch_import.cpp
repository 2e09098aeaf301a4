/*
 * Turns arpwatch's text into Sightings and keeps them in a StationStore. importArpDat cuts the
 * text into lines and hands each to parseArpDatLine, which splits it at the tabs and checks the
 * fields in turn, stopping at the first bad one. A refused line becomes a numbered problem and the
 * lines after it are still imported. Nothing is undone on a problem, so the store holds every line
 * that parsed.
 */
#include "cli/stations/arpwatch_import.h"

#include <sys/socket.h>

#include <array>
#include <charconv>

namespace stations {
namespace {

// "0:1a:2b:0:0:5" or "00:1a:2b:00:00:05": six bytes of one or two hex digits.
std::optional<platform::rtnl::MacAddress> arpwatchMac(std::string_view text)
{
    std::array<std::uint8_t, 6> bytes{};
    std::size_t n = 0;
    while (true) {
        const std::size_t colon = text.find(':');
        const std::string_view part = text.substr(0, colon);
        unsigned value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value, 16);
        // The count is tested before the write below, so a seventh part cannot run past the array.
        // At most two digits keep the value within 255, and the end check refuses "1g", where
        // from_chars stops after the 1.
        if (n == bytes.size() || part.empty() || part.size() > 2 || error != std::errc()
            || end != part.data() + part.size())
            return std::nullopt;
        bytes[n++] = static_cast<std::uint8_t>(value);
        if (colon == std::string_view::npos)
            break;
        text.remove_prefix(colon + 1);
    }
    // Too few parts, such as "0:1a:2b", end the loop normally and are caught here.
    if (n != bytes.size())
        return std::nullopt;
    return platform::rtnl::MacAddress(bytes);
}

}  // namespace

std::optional<Sighting> parseArpDatLine(std::string_view line, std::string& why)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    std::vector<std::string_view> fields;
    // Empty fields are kept, so two tabs in a row still give a field between them and an empty
    // host name does not shift the interface.
    while (true) {
        const std::size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            break;
        line.remove_prefix(tab + 1);
    }
    if (fields.size() != 5) {
        why = fields.size() < 5 ? "give MAC, address, time, name and interface, parted by tabs (older arpwatch files "
                                  "name no interface: the station could match none)"
                                : "more than five fields";
        return std::nullopt;
    }
    const std::optional<platform::rtnl::MacAddress> mac = arpwatchMac(fields[0]);
    if (!mac) {
        why = "'" + std::string(fields[0]) + "' is no MAC address";
        return std::nullopt;
    }
    const std::optional<platform::rtnl::IpAddress> address = platform::rtnl::IpAddress::parse(fields[1]);
    if (!address || address->family != AF_INET) {
        why = "'" + std::string(fields[1]) + "' is no IPv4 address";
        return std::nullopt;
    }
    // Signed, so that "-5" parses and is then refused by the range check; "12x" is refused because
    // parsing ends before the field does.
    std::int64_t seconds = 0;
    const auto [end, error] = std::from_chars(fields[2].data(), fields[2].data() + fields[2].size(), seconds);
    // Up to the year 9999, as the database's text can say.
    if (error != std::errc() || end != fields[2].data() + fields[2].size() || seconds < 0 || seconds > 253402300799) {
        why = "'" + std::string(fields[2]) + "' is no time in seconds";
        return std::nullopt;
    }
    if (fields[4].empty()) {
        why = "no interface";
        return std::nullopt;
    }
    Sighting sighting;
    // MAC and address are written by the same colonText() and text() that Classifier::keep uses,
    // so an imported station and the same one seen live are spelled alike.
    sighting.mac = mac->colonText();
    sighting.address = address->text();
    sighting.interface = std::string(fields[4]);
    sighting.time = Clock::from_time_t(static_cast<std::time_t>(seconds));
    if (!fields[3].empty())
        sighting.name = std::string(fields[3]);
    sighting.randomized = randomizedMac(*mac);
    return sighting;
}

ImportResult importArpDat(std::string_view text, const std::string& where, StationStore& store)
{
    ImportResult result;
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Counted before empty lines are skipped, so the number in a problem is the line's place
        // in the text.
        ++number;
        if (line.empty() || line == "\r")
            continue;
        std::string why;
        if (const std::optional<Sighting> sighting = parseArpDatLine(line, why)) {
            store.keep(*sighting);
            ++result.imported;
        } else {
            result.problems.push_back(where + ":" + std::to_string(number) + ": " + why);
        }
    }
    return result;
}

}  // namespace stations
