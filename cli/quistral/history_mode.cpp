// The history's rows: stations and events in one schema, so that every format shows both.
#include "cli/quistral/history_mode.h"

#include "cli/common/host_literal.h"
#include "cli/common/host_resolver.h"
#include "cli/common/mac_input.h"
#include "cli/common/standard_streams.h"
#include "cli/stations/station_db.h"

#include <sys/socket.h>

#include <array>
#include <memory>

namespace quistral {
namespace {

// The values index both kSchema and the row array, so their order must match the schema's entries.
// kColumns must stay last, since it serves as the count.
enum HistoryColumn : std::size_t {
    Record,
    Time,
    LastSeen,
    Event,
    Mac,
    Address,
    Interface,
    OldMac,
    Name,
    Vendor,
    Randomized,
    kColumns
};

// A new column needs an entry here at the same position as in the enum; a forgotten one would
// compile, leaving a default column at the end.
constexpr std::array<cli::Column, kColumns> kSchema = {{
    {"record"},
    {"time"},
    {"last_seen"},
    {"event"},
    {"lladdr"},
    {"dst"},
    {"dev"},
    {"old_lladdr"},
    {"name"},
    {"vendor"},
    {"randomized", cli::Shown::DataOnly},
}};

// The keys the database keeps subject under, as the watch writes them: a MAC, an address, or the
// addresses a host name resolves to; empty, with why set, when there are none.
std::vector<std::string> keysOf(const std::string& subject, std::string& why)
{
    // A MAC prefix is not a key, so it falls through to the readings below.
    if (const std::optional<cli::MacInput> mac = cli::parseMacInput(subject); mac && !mac->isPrefix())
        return {mac->address.colonText()};
    const cli::HostLiteral literal = cli::parseHostLiteral(subject);
    if (literal.kind == cli::HostLiteral::Kind::Address)
        return {literal.address.address.text()};
    // A refused literal ends here with its reason and is not tried as a host name.
    if (literal.kind == cli::HostLiteral::Kind::Refused) {
        why = subject + ": " + literal.error;
        return {};
    }
    // AF_UNSPEC asks for both families, so one name can give several keys.
    const cli::Resolution resolved = cli::resolveHost(subject, AF_UNSPEC);
    std::vector<std::string> keys;
    for (const cli::HostAddress& address : resolved.addresses)
        keys.push_back(address.address.text());
    if (keys.empty())
        why = subject + ": " + resolved.error;
    return keys;
}

// An empty string becomes an absent value here, whereas the overload for optionals keeps an empty
// string as present text.
cli::Value textOf(const std::string& text)
{
    return text.empty() ? cli::Value() : cli::Value::ofText(text);
}

cli::Value textOf(const std::optional<std::string>& text)
{
    return text ? cli::Value::ofText(*text) : cli::Value();
}

}  // namespace

// Returns 0 when records were found, 1 when there are none, and 2 when the subject gives no key or
// the database cannot be read.
int runHistory(const std::string& subject, const std::string& path, cli::Format format, cli::OutputBuffer& out)
{
    std::string why;
    const std::vector<std::string> keys = keysOf(subject, why);
    if (keys.empty()) {
        cli::writeMessage("quistral-cli", why);
        return 2;
    }
    std::optional<std::vector<stations::HistoryRecord>> records{std::in_place};
    for (const std::string& key : keys) {
        std::string problem;
        // A failed read for one key ends the run before a row is written, so records already found
        // for earlier keys are not shown as if they were complete.
        std::optional<std::vector<stations::HistoryRecord>> found = stations::readHistory(path, key, problem);
        if (!found) {
            cli::writeMessage("quistral-cli", "cannot read the station database: " + problem);
            return 2;
        }
        // Records stay grouped by key: for a name with two addresses, those of the first come
        // before those of the second, and times are not merged.
        records->insert(records->end(), found->begin(), found->end());
    }
    const std::unique_ptr<cli::RowRenderer> renderer = cli::makeRenderer(format, kSchema, out);
    std::array<cli::Value, kColumns> row;
    // A renderer that needs widths sees all rows twice, first to measure and then to write; others
    // skip the first pass. The shared row needs no clearing, since every column is assigned for
    // each record.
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
            row[Name] = textOf(record.name);
            row[Vendor] = textOf(record.vendor);
            row[Randomized] = cli::Value::ofFlag(record.randomized);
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
