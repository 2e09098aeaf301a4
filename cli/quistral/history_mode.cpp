// The history's rows: stations and events in one schema, so that every format shows both.
#include "cli/quistral/history_mode.h"

#include "cli/common/host_literal.h"
#include "cli/common/mac_input.h"
#include "cli/common/standard_streams.h"
#include "cli/stations/station_db.h"

#include <array>
#include <memory>

namespace quistral {
namespace {

enum HistoryColumn : std::size_t { Record, Time, LastSeen, Event, Mac, Address, Interface, OldMac, Vendor, kColumns };

constexpr std::array<cli::Column, kColumns> kSchema = {{
    {"record"},
    {"time"},
    {"last_seen"},
    {"event"},
    {"lladdr"},
    {"dst"},
    {"dev"},
    {"old_lladdr"},
    {"vendor"},
}};

// The key the database keeps subject under, as the watch writes it; empty when subject is neither
// a MAC nor an address.
std::string keyOf(const std::string& subject)
{
    if (const std::optional<cli::MacInput> mac = cli::parseMacInput(subject); mac && !mac->isPrefix())
        return mac->address.colonText();
    if (const cli::HostLiteral literal = cli::parseHostLiteral(subject); literal.kind == cli::HostLiteral::Kind::Address)
        return literal.address.address.text();
    return {};
}

cli::Value textOf(const std::string& text)
{
    return text.empty() ? cli::Value() : cli::Value::ofText(text);
}

cli::Value textOf(const std::optional<std::string>& text)
{
    return text ? cli::Value::ofText(*text) : cli::Value();
}

}  // namespace

int runHistory(const std::string& subject, const std::string& path, cli::Format format, cli::OutputBuffer& out)
{
    const std::string key = keyOf(subject);
    if (key.empty()) {
        cli::writeMessage("quistral-cli", "--history takes a MAC address or an IP address, not '" + subject + "'");
        return 2;
    }
    std::string problem;
    const std::optional<std::vector<stations::HistoryRecord>> records = stations::readHistory(path, key, problem);
    if (!records) {
        cli::writeMessage("quistral-cli", "cannot read the station database: " + problem);
        return 2;
    }
    const std::unique_ptr<cli::RowRenderer> renderer = cli::makeRenderer(format, kSchema, out);
    std::array<cli::Value, kColumns> row;
    for (const bool measuring : {true, false}) {
        if (measuring && !renderer->wantsMeasure())
            continue;
        for (const stations::HistoryRecord& record : *records) {
            row[Record] = cli::Value::ofText(record.event ? "event" : "station");
            row[Time] = cli::Value::ofText(record.time);
            row[LastSeen] = textOf(record.lastSeen);
            row[Event] = textOf(record.kind);
            row[Mac] = cli::Value::ofText(record.mac);
            row[Address] = cli::Value::ofText(record.address);
            row[Interface] = cli::Value::ofText(record.interface);
            row[OldMac] = textOf(record.oldMac);
            row[Vendor] = textOf(record.vendor);
            if (measuring)
                renderer->measure(row);
            else
                renderer->write(row);
        }
    }
    renderer->finish();
    return records->empty() ? 1 : 0;
}

}  // namespace quistral
