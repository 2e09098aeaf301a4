// The watch loop and its lines: one per event, with the time, the entry and its vendor; a changed MAC
// says so loudly, since that is how ARP spoofing shows. With the station database, what the
// table's notifications mean is weighed against every station seen before, so that a station
// known from an earlier run is never new again.
#include "cli/quistral/watch_mode.h"

#include "cli/common/host_input.h"
#include "cli/common/neighbour_rows.h"
#include "cli/common/renderer.h"
#include "cli/common/standard_streams.h"
#include "cli/common/vendor_text.h"
#include "cli/quistral/host_lookup.h"
#include "cli/quistral/neighbour_watch.h"
#include "cli/quistral/stop_signals.h"
#include "cli/stations/station_db.h"

#include <fmt/format.h>
#include <poll.h>

#include <cstdio>
#include <ctime>
#include <iterator>
#include <memory>

namespace quistral {
namespace {

// How often the loop looks at the stop flag while no notification comes.
constexpr std::chrono::milliseconds kStopCheck{200};

const char* kindName(WatchEventKind kind)
{
    switch (kind) {
    case WatchEventKind::New:
        return "new";
    case WatchEventKind::Changed:
        return "changed";
    case WatchEventKind::NewAddress:
        return "new-address";
    case WatchEventKind::Gone:
        return "gone";
    case WatchEventKind::Resync:
        return "resync";
    }
    return "?";
}

// "2026-12-26T06:52:24.123Z"
std::string timestamp()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm utc{};
    gmtime_r(&now.tv_sec, &utc);
    char text[32];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    return fmt::format("{}.{:03}Z", std::string_view(text, n), now.tv_nsec / 1000000);
}

constexpr const char* kResyncText = "neighbour notifications were lost; the table was read again";
constexpr const char* kChangedText = "the MAC address of a known address changed (another device, or ARP spoofing)";

bool hasMac(const WatchEvent& event)
{
    return event.entry.hasLinkAddress && !event.entry.linkAddress.empty();
}

// The columns an event fills, for the text renderer to measure once: only these are shown.
void prototype(cli::NeighbourRow& row)
{
    using enum cli::NeighbourColumn;
    row.clear();
    row[Time] = cli::Value::ofText("2000-01-01T00:00:00.000Z");
    row[Event] = cli::Value::ofText("changed");
    row[Dst] = cli::Value::ofText("0.0.0.0");
    row[Lladdr] = cli::Value::ofText("00:00:00:00:00:00");
    row[StateText] = cli::Value::ofText("REACHABLE");
    row[Dev] = cli::Value::ofText("-");
    row[Note] = cli::Value::ofText("-");
}

// What is told of an event: its kind and, for a change, the MAC the address had.
struct Told {
    WatchEventKind kind = WatchEventKind::New;
    std::string previous;
};

void fill(const WatchEvent& event, const Told& told, const std::string& time, const std::string& dev,
          const cli::VendorRegistry::NameView& vendor, std::string& note, cli::NeighbourRow& row)
{
    using enum cli::NeighbourColumn;
    row.clear();
    row[Time] = cli::Value::ofText(time);
    row[Event] = cli::Value::ofText(kindName(told.kind));
    if (event.kind == WatchEventKind::Resync) {
        row[Warning] = cli::Value::ofText(kResyncText);
        row[Note] = cli::Value::ofText(kResyncText);
        return;
    }
    const platform::rtnl::Neighbour& entry = event.entry;
    row.setAddress(entry.address);
    if (hasMac(event))
        row.setLinkAddress(entry.linkAddress, vendor);
    row.setDev(dev, entry.ifindex);
    row.setState(entry.state, entry.router());
    if (told.kind == WatchEventKind::Changed) {
        row[OldLladdr] = cli::Value::ofText(told.previous);
        row[Warning] = cli::Value::ofText(kChangedText);
        const cli::Value named = cli::vendorNote(vendor);
        note = (named.present() ? std::string(named.text) + " " : std::string()) + "(was " + told.previous + ": "
               + kChangedText + ")";
        row[Note] = cli::Value::ofText(note);
    }
}

// Weighs an event against the database and keeps it there; nullopt when the database knew it all
// along (a known station back in the table), so that nothing is told.
std::optional<Told> remember(const WatchEvent& event, const std::string& time, const std::string& dev,
                             const cli::VendorRegistry::NameView& vendor, stations::StationDb& db,
                             std::optional<std::string>& problem)
{
    Told told{event.kind, event.kind == WatchEventKind::Changed ? event.previous.colonText() : std::string()};
    stations::Sighting sighting{event.entry.linkAddress.colonText(), event.entry.address.text(), dev, time,
                                std::nullopt, std::nullopt};
    if (const cli::Value named = cli::vendorNote(vendor); named.present())
        sighting.vendor = std::string(named.text);
    std::optional<Told> result = told;
    if (event.kind == WatchEventKind::New) {
        const stations::Judgement judgement = db.judge(sighting);
        switch (judgement.verdict) {
        case stations::Verdict::Known:
            result.reset();
            break;
        case stations::Verdict::New:
            break;
        case stations::Verdict::NewAddress:
            result->kind = WatchEventKind::NewAddress;
            break;
        case stations::Verdict::Changed:
            result = Told{WatchEventKind::Changed, judgement.oldMac};
            break;
        }
    }
    std::optional<std::string> oldMac;
    if (result && result->kind == WatchEventKind::Changed)
        oldMac = result->previous;
    problem = db.record(sighting, result ? kindName(result->kind) : "", oldMac);
    return result;
}

void dropDatabase(std::unique_ptr<stations::StationDb>& db, const std::string& problem)
{
    cli::writeMessage("quistral-cli", "warning: the station database failed (" + problem + "): watching without it");
    db.reset();
}

}  // namespace

int runWatch(platform::rtnl::RouteSocket& socket, const WatchSettings& settings, cli::VendorRegistry* vendors,
             std::unique_ptr<stations::StationDb> db, cli::OutputBuffer& out)
{
    catchStopSignals();

    NeighbourWatch watch(socket, settings.family);
    if (std::optional<platform::rtnl::NetlinkError> error = watch.start()) {
        cli::writeMessage("quistral-cli", platform::rtnl::describe(*error));
        return 2;
    }
    const cli::Format format = settings.format == cli::Format::Json ? cli::Format::JsonLines : settings.format;
    const std::unique_ptr<cli::RowRenderer> renderer = cli::makeRenderer(format, cli::neighbourSchema(), out);
    cli::NeighbourRow row;
    if (renderer->wantsMeasure()) {
        prototype(row);
        renderer->measure(row.row());
    }
    std::optional<EventHooks> hooks;
    if (settings.hook)
        hooks.emplace(*settings.hook, cli::neighbourSchema());
    std::string note;
    std::uint64_t seen = 0;
    std::vector<WatchEvent> events;
    // The hosts the table held at start are new to the watch only where the database says so.
    if (db) {
        for (const platform::rtnl::Neighbour& host : watch.hosts())
            events.push_back({WatchEventKind::New, host, {}});
    }
    for (bool first = true; stopSignal() == 0; first = false) {
        if (!first) {
            events.clear();
            std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + kStopCheck;
            // The hooks are looked after while the watch waits, never waited for.
            if (hooks) {
                pollfd notifications{watch.fd(), POLLIN, 0};
                hooks->waitBeside({&notifications, 1}, deadline);
                deadline = std::chrono::steady_clock::now();
            }
            if (std::optional<platform::rtnl::NetlinkError> error = watch.next(deadline, events)) {
                cli::writeMessage("quistral-cli", platform::rtnl::describe(*error));
                return 2;
            }
        }
        for (const WatchEvent& event : events) {
            cli::VendorRegistry::NameView vendor{cli::VendorStatus::NotApplicable, {}};
            if (vendors && hasMac(event))
                vendor = vendors->lookupName(event.entry.linkAddress);
            const std::string time = timestamp();
            const std::string dev = event.kind == WatchEventKind::Resync ? std::string() : interfaceName(event.entry.ifindex);
            std::optional<Told> told =
                Told{event.kind, event.kind == WatchEventKind::Changed ? event.previous.colonText() : std::string()};
            if (db && event.kind != WatchEventKind::Resync && hasMac(event)) {
                std::optional<std::string> problem;
                told = remember(event, time, dev, vendor, *db, problem);
                if (problem)
                    dropDatabase(db, *problem);
            }
            if (!told)
                continue;
            fill(event, *told, time, dev, vendor, note, row);
            renderer->write(row.row());
            if (hooks)
                hooks->run(row.row(), hasMac(event) ? row[cli::NeighbourColumn::Lladdr].text : std::string_view());
            if (event.kind != WatchEventKind::Resync && ++seen == settings.count)
                break;
        }
        // At most a second's events are lost when the watch is killed.
        if (db) {
            if (std::optional<std::string> problem = db->commitDue())
                dropDatabase(db, *problem);
        }
        // The caller says why, once, as after any other mode.
        if (!out.flush())
            return 2;
        if (settings.count != 0 && seen >= settings.count)
            break;
    }
    renderer->finish();
    if (db) {
        if (std::optional<std::string> problem = db->commitDue(true))
            dropDatabase(db, *problem);
    }
    return 0;
}

}  // namespace quistral
